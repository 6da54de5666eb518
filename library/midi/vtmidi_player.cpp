// Player operations: song length, position, seek, pause, tempo ratio and channel mute.
#include <algorithm>
#include <cmath>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_playback.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr double SlowestRatio = 0.25;
constexpr double FastestRatio = 4.0;
}  // namespace

DWORD TVantrelMidi::GetDataTime(const AnsiString& DataName)
{
    return VantrelGuard("TVantrelMidi::GetDataTime", [&]() -> DWORD {
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        const TVantrelMidiData& data = *entry->second.Get();
        return TimeToMs(data, TickToTime(data, data.TotalTime));
    });
}

DWORD TVantrelMidi::GetPlayTime()
{
    return VantrelGuard("TVantrelMidi::GetPlayTime", [&]() -> DWORD {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TLockHeld held(FPlay->PortLock);
        return Playing() ? FPlay->Sequencer.PlayTimeMs() : 0;
    });
}

void TVantrelMidi::Seek(DWORD Milliseconds)
{
    VantrelGuard("TVantrelMidi::Seek", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        TLockHeld held(play.PortLock);
        if (!Playing())
            return;
        play.Sequencer.Silence();
        // The fresh records match the device after the reset below, programs included.
        play.ResetChannels(true);
        MidiReset(mrGMSystemOn);
        play.Sequencer.Seek(Milliseconds);
        // The song goes on from here: nothing after the seek is placed before the chase.
        play.RestartAt(timeGetTime());
    });
}

void TVantrelMidi::Pause()
{
    VantrelGuard("TVantrelMidi::Pause", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        TLockHeld held(play.PortLock);
        if (!Playing() || play.Paused.load(std::memory_order_acquire))
            return;
        play.Paused.store(true, std::memory_order_release);
        play.Sequencer.Silence();
    });
}

void TVantrelMidi::Resume()
{
    VantrelGuard("TVantrelMidi::Resume", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        TLockHeld held(play.PortLock);
        if (!play.Paused.load(std::memory_order_acquire))
            return;
        // The song's pedals go down again before its next note.
        play.Sequencer.RestorePedals();
        play.RestartAt(timeGetTime());
        play.Paused.store(false, std::memory_order_release);
    });
}

bool TVantrelMidi::GetPaused()
{
    return VantrelGuard("TVantrelMidi::GetPaused", [&]() -> bool {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        return FPlay->Paused.load(std::memory_order_acquire);
    });
}

// The playback thread leaves a paused song alone, so no stop request need wait for its answer.
// Only the main thread sets Paused, so it can be read before the lock: a Stop while playing
// must not wait here for a cycle that is late to end.
void TVantrelMidi::EndPause()
{
    TPlayback& play = *FPlay;
    if (!play.Paused.load(std::memory_order_acquire))
        return;
    TLockHeld held(play.PortLock);
    play.Paused.store(false, std::memory_order_release);
    if (Playing())
        play.EndSong(seStopped);
}

void TVantrelMidi::SetTempoRatio(double Ratio)
{
    VantrelGuard("TVantrelMidi::SetTempoRatio", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (std::isnan(Ratio))
            return;
        const double ratio = std::clamp(Ratio, SlowestRatio, FastestRatio);
        TLockHeld held(FPlay->PortLock);
        FPlay->Sequencer.SetTempoRatio(
            static_cast<DWORD>(std::lround(ratio * TMidiSequencer::TempoRatioScale)));
    });
}

// A channel number outside 0..15 names no channel: ignored, as other settings without meaning
// are (a fade of 0 ms, an unknown reset).
void TVantrelMidi::SetChannelMute(int Channel, bool Mute)
{
    VantrelGuard("TVantrelMidi::SetChannelMute", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (Channel < 0 || Channel > 15)
            return;
        TMidiSequencer& sequencer = FPlay->Sequencer;
        TLockHeld held(FPlay->PortLock);
        const auto bit = static_cast<std::uint16_t>(1u << Channel);
        if (!Mute) {
            sequencer.SetMuted(static_cast<std::uint16_t>(sequencer.Muted() & ~bit));
            return;
        }
        sequencer.SetMuted(static_cast<std::uint16_t>(sequencer.Muted() | bit));
        sequencer.ReleaseChannel(Channel);
    });
}

}  // namespace VantrelMidiSystem
