// The component's songs: play, stop, fade, switch, volume, and the ends it reports.
#include <algorithm>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr DWORD StopWaitMs = 1000;

constexpr TVantrelMidiChannel ChannelDefaults(std::uint8_t program)
{
    return TVantrelMidiChannel{0, program, 100, 64, 127, 40, 0, 0};
}

}  // namespace

void TVantrelMidi::TPlayback::EndSong(TSongEnd Reason)
{
    Playing.store(false, std::memory_order_release);
    PostMessage(Owner.FWindowHandle, WM_MIDIEND, static_cast<WPARAM>(Reason),
                static_cast<LPARAM>(Serial.load(std::memory_order_relaxed)));
}

void TVantrelMidi::TPlayback::RestartAt(DWORD Ms)
{
    Sequencer.RestartClock(AudioNowNs());
    Restarted = true;
    RestartMs = Ms;
}

void TVantrelMidi::TPlayback::ResetChannels(bool Programs)
{
    TVantrelMidiChannel fresh[16];
    {
        TLockHeld held(UserLock);
        for (TVantrelMidiChannel& channel : Channels)
            channel = ChannelDefaults(Programs ? 0 : channel.Program);
        std::copy(std::begin(Channels), std::end(Channels), fresh);
    }
    Publish(fresh);
}

bool TVantrelMidi::Playing() const
{
    return FPlay && FPlay->Playing.load(std::memory_order_acquire);
}

bool TVantrelMidi::Fading() const
{
    return FPlay && FPlay->Sequencer.Fading();
}

void TVantrelMidi::Play(const AnsiString& DataName, bool Loop)
{
    VantrelGuard("TVantrelMidi::Play", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (Playing() && !FPlay->Paused.load(std::memory_order_acquire))
            return;
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        EndPause();
        StartSong(entry->first, *entry->second.Get(), Loop);
    });
}

// The component is idle here: the playback thread leaves the song state alone.
void TVantrelMidi::StartSong(const AnsiString& DataName, const TVantrelMidiData& Song, bool Loop)
{
    Reset();
    TPlayback& play = *FPlay;
    TLockHeld held(play.PortLock);
    play.Sequencer.Start(Song, Loop, 0);
    MidiReset(mrGMSystemOn);
    // Taken after the reset went out, so no song event can be placed ahead of it.
    play.RestartAt(timeGetTime());
    const std::uint32_t serial = ++play.LastSerial;
    play.Started[serial] = DataName;
    play.Serial.store(serial, std::memory_order_relaxed);
    play.Playing.store(true, std::memory_order_release);
    // Lets a program follow starts the way it follows ends; the game assigns no handler.
    PostMessage(FWindowHandle, WM_MIDISTART, 0, 0);
}

void TVantrelMidi::Stop()
{
    VantrelGuard("TVantrelMidi::Stop", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        play.NextPending = false;
        EndPause();
        if (Playing()) {
            // An answer that came after an earlier Stop gave up waiting left the event set;
            // it must not pass for the answer to this request.
            play.StopEvent.ResetEvent();
            play.StopRequest.store(true, std::memory_order_release);
            play.StopEvent.WaitFor(StopWaitMs);
        }
        play.Sequencer.CancelFade();
        midiOutReset(play.Port);
    });
}

void TVantrelMidi::SetFadeOut(int FadeTime)
{
    VantrelGuard("TVantrelMidi::SetFadeOut", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TLockHeld held(FPlay->PortLock);
        FPlay->Sequencer.SetFadeOut(FadeTime);
    });
}

void TVantrelMidi::FadeTo(const AnsiString& DataName, bool Loop, int FadeTime)
{
    VantrelGuard("TVantrelMidi::FadeTo", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        TPlayback& play = *FPlay;
        const bool busy = Playing() && !play.Paused.load(std::memory_order_acquire);
        if (busy && FadeTime > 0) {
            // A fade already running keeps its pace; the song to follow is the latest asked.
            play.NextPending = true;
            play.NextName = DataName;
            play.NextLoop = Loop;
            TLockHeld held(play.PortLock);
            play.Sequencer.SetFadeOut(FadeTime);
            return;
        }
        Stop();
        StartSong(entry->first, *entry->second.Get(), Loop);
    });
}

void TVantrelMidi::Reset()
{
    VantrelGuard("TVantrelMidi::Reset", [&] {
        {
            TLockHeld held(FPlay->PortLock);
            FPlay->Sequencer.Reset();
        }
        FPlay->ResetChannels();
    });
}

void TVantrelMidi::Repeat()
{
    FPlay->Sequencer.Repeat();
}

void TVantrelMidi::SmfPlay(DWORD Elapsed)
{
    TPlayback& play = *FPlay;
    const bool report = GetReport();
    if (report)
        play.DecayLevels();
    const TMidiSequencer::TCycle cycle = play.Sequencer.Advance(Elapsed, play.CycleNs);
    if (report)
        play.Publish(play.Channels);
    // Playing is cleared only once this cycle has finished with the song state, since a Play
    // on the main thread may follow at once.
    if (cycle == TMidiSequencer::TCycle::Faded)
        play.EndSong(seFaded);
    else if (cycle == TMidiSequencer::TCycle::Ended)
        play.EndSong(seEnded);
}

// On the main thread, for every end the playback thread (or a main-thread operation) posted.
void TVantrelMidi::SongEnded(TMessage& Message)
{
    TPlayback& play = *FPlay;
    if (FOnMidiEnd)
        FOnMidiEnd(this);
    // A stop answered in the cycle that also ended the song posts twice: one report a song.
    auto started = play.Started.find(static_cast<std::uint32_t>(Message.LParam));
    if (started != play.Started.end()) {
        const AnsiString name = std::move(started->second);
        play.Started.erase(started);
        if (FOnSongEnd)
            FOnSongEnd(this, name, static_cast<TSongEnd>(Message.WParam));
    }
    // A song started since this message was posted (by a handler, say) keeps its position:
    // only an idle component is reset.
    if (Playing())
        return;
    Reset();
    ReleaseRetiredData();
    if (!play.NextPending || !FInitialized)
        return;
    play.NextPending = false;
    // The song to follow may have been deleted meanwhile: then the music simply ends.
    auto next = FDataMap.find(play.NextName);
    if (next != FDataMap.end())
        StartSong(next->first, *next->second.Get(), play.NextLoop);
}

void TVantrelMidi::SetVolume(int Percent)
{
    VantrelGuard("TVantrelMidi::SetVolume", [&] {
        TLockHeld held(FPlay->PortLock);
        FPlay->Volume = std::clamp(Percent, 0, 100);
        if (FPlay->Port)
            midiOutSetVolume(FPlay->Port, VolumeWord(FPlay->Volume));
    });
}

int TVantrelMidi::GetVolume()
{
    return VantrelGuard("TVantrelMidi::GetVolume", [&] {
        TLockHeld held(FPlay->PortLock);
        return FPlay->Volume;
    });
}

void TVantrelMidi::UserPlay(DWORD Elapsed)
{
    TPlayback& play = *FPlay;
    TLockHeld held(play.UserLock);
    std::list<TShortMessage>& queue = play.UserQueue;
    while (!queue.empty() && queue.front().Time < Elapsed) {
        const std::int64_t late = std::int64_t{Elapsed - queue.front().Time} * 1000000;
        play.SendShort(queue.front(), play.CycleNs - late);
        queue.pop_front();
    }
    for (TShortMessage& message : queue)
        message.Time -= Elapsed;
}

}  // namespace VantrelMidiSystem
