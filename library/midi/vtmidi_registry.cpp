// The song registry: songs loaded once under a name of the program's choosing.
#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::TVantrelAutoPtr;
using VantrelSystem::VantrelGuard;
using VantrelSystem::VantrelTrace;

void TVantrelMidi::CreateData(const AnsiString& DataName, const AnsiString& FileName)
{
    VantrelGuard("TVantrelMidi::CreateData", [&] {
        AddData(DataName, [&](TVantrelMidiData& data) { data.LoadFile(FileName); });
        if (VantrelDebugSystem::TVantrelDebug::GetDebug()) {
            AnsiString line =
                "TVantrelMidi::データ作成  FileName:" + FileName + "  DataName:" + DataName;
            VantrelTrace(line.c_str());
        }
    });
}

void TVantrelMidi::CreateDataFromMemory(const AnsiString& DataName, const void* Bytes,
                                        std::size_t Size)
{
    VantrelGuard("TVantrelMidi::CreateDataFromMemory", [&] {
        AddData(DataName, [&](TVantrelMidiData& data) {
            data.LoadFromMemory(static_cast<const unsigned char*>(Bytes), Bytes ? Size : 0,
                                DataName);
        });
        if (VantrelDebugSystem::TVantrelDebug::GetDebug()) {
            AnsiString line = "TVantrelMidi::データ作成  DataName:" + DataName;
            VantrelTrace(line.c_str());
        }
    });
}

// A name already registered keeps its song; a song that fails to load is not registered.
void TVantrelMidi::AddData(const AnsiString& DataName,
                           const std::function<void(TVantrelMidiData&)>& Load)
{
    ReleaseRetiredData();
    if (FDataMap.count(DataName))
        return;
    auto entry =
        FDataMap.emplace(DataName, TVantrelAutoPtr<TVantrelMidiData>(new TVantrelMidiData)).first;
    try {
        Load(*entry->second.Get());
    } catch (...) {
        FDataMap.erase(entry);
        throw;
    }
}

TVantrelMidiData* TVantrelMidi::GetSMFData(const AnsiString& DataName)
{
    return VantrelGuard("TVantrelMidi::GetSMFData", [&] {
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VantrelSystem::VtErrorText::NoSuchData + DataName);
        return entry->second.Get();
    });
}

// The other song replaces the entry once it has loaded, so a failure changes nothing.
void TVantrelMidi::SelectSong(const AnsiString& DataName, int Index)
{
    VantrelGuard("TVantrelMidi::SelectSong", [&] {
        ReleaseRetiredData();
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VantrelSystem::VtErrorText::NoSuchData + DataName);
        const TVantrelMidiData& current = *entry->second.Get();
        if (Index == current.SongIndex())
            return;
        TVantrelAutoPtr<TVantrelMidiData> song(new TVantrelMidiData);
        song.Get()->LoadSong(current, Index);
        Unregister(entry);
        FDataMap.emplace(DataName, song);
        if (VantrelDebugSystem::TVantrelDebug::GetDebug()) {
            AnsiString line =
                "TVantrelMidi::曲の選択  DataName:" + DataName + "  Index:" + std::to_string(Index);
            VantrelTrace(line.c_str());
        }
    });
}

void TVantrelMidi::DeleteData(const AnsiString& DataName)
{
    VantrelGuard("TVantrelMidi::DeleteData", [&] {
        ReleaseRetiredData();
        auto entry = FDataMap.find(DataName);
        if (entry != FDataMap.end())
            Unregister(entry);
        if (VantrelDebugSystem::TVantrelDebug::GetDebug()) {
            AnsiString line = "TVantrelMidi::データ削除DataName:" + DataName;
            VantrelTrace(line.c_str());
        }
    });
}

void TVantrelMidi::DeleteAllData()
{
    VantrelGuard("TVantrelMidi::DeleteAllData", [&] {
        VantrelTrace("TVantrelMidi::全データの削除");
        ReleaseRetiredData();
        while (!FDataMap.empty())
            Unregister(FDataMap.begin());
    });
}

// Removes one entry. A FadeTo's switch to it is called off, a crossfade's old song that is it
// ends, and the song being played is stopped first; if the playback thread has not let go of it
// yet, it is kept alive until the thread is seen idle.
void TVantrelMidi::Unregister(TDataMap::iterator entry)
{
    TPlayback& play = *FPlay;
    const TVantrelMidiData* song = entry->second.Get();
    const TPublishedState published = play.Published();
    // With every request answered and no switch or crossfade published none can name the song,
    // and a long registry is deleted without a cycle's wait for each song.
    bool settled = (play.AllAnswered() && !published.SwitchPending && !published.Outgoing) ||
                   play.AskAndWait([&play, song] {
                       if (play.NextSong == song)
                           play.NextPending = false;
                       if (play.Outgoing && play.Outgoing->Sequencer.Song() == song)
                           play.EndOutgoing(seStopped);
                   });
    if (Playing() && play.Published().Song == song) {
        if (FInitialized)
            Stop();
        settled = settled && !Playing();
    }
    if (!settled)
        FRetiredData.push_back(entry->second);
    FDataMap.erase(entry);
}

void TVantrelMidi::ReleaseRetiredData()
{
    const TPublishedState published = FPlay->Published();
    if (!Playing() && !published.SwitchPending && !published.Outgoing)
        FRetiredData.clear();
}

}  // namespace VantrelMidiSystem
