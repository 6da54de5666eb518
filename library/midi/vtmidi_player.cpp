// Player operations: song length, position, seek, pause, tempo ratio, channel and track mute,
// loop count and transposition.
#include <algorithm>
#include <cmath>
#include <functional>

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
        return Playing() ? FPlay->Published().PlayTimeMs : 0;
    });
}

// Each operation below waits for the owner's answer, so that what the caller reads next (the
// position, the pause, nothing sounding) is already true.
void TVantrelMidi::Seek(DWORD Milliseconds)
{
    VantrelGuard("TVantrelMidi::Seek", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        play.AskAndWait([&play, Milliseconds] {
            if (!play.Playing.load(std::memory_order_relaxed))
                return;
            play.Sequencer.Silence();
            // The fresh records match the device after the reset below, programs included.
            play.ResetChannels(true);
            play.SendGMSystemOn();
            play.Sequencer.Seek(Milliseconds);
            // The song goes on from here: nothing after the seek is placed before the chase.
            play.RestartAt(play.ClockMs());
        });
    });
}

void TVantrelMidi::Pause()
{
    VantrelGuard("TVantrelMidi::Pause", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        play.AskAndWait([&play] {
            if (!play.Playing.load(std::memory_order_relaxed) ||
                play.Paused.load(std::memory_order_relaxed))
                return;
            play.Paused.store(true, std::memory_order_release);
            play.Sequencer.Silence();
            // The music holds: a crossfade's old song is not left falling on its own.
            play.EndOutgoing(seStopped);
        });
    });
}

void TVantrelMidi::Resume()
{
    VantrelGuard("TVantrelMidi::Resume", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPlayback& play = *FPlay;
        play.AskAndWait([&play] {
            if (!play.Paused.load(std::memory_order_relaxed))
                return;
            // The song's pedals go down again before its next note.
            play.Sequencer.RestorePedals();
            play.RestartAt(play.ClockMs());
            play.ResumeRamp();
            play.Paused.store(false, std::memory_order_release);
        });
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

void TVantrelMidi::SetTempoRatio(double Ratio)
{
    VantrelGuard("TVantrelMidi::SetTempoRatio", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (std::isnan(Ratio))
            return;
        const auto thousandths = static_cast<DWORD>(std::lround(
            std::clamp(Ratio, SlowestRatio, FastestRatio) * TMidiSequencer::TempoRatioScale));
        TPlayback& play = *FPlay;
        play.AskAndWait([&play, thousandths] { play.Sequencer.SetTempoRatio(thousandths); });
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
        TPlayback& play = *FPlay;
        play.AskAndWait([&play, Channel, Mute] {
            TMidiSequencer& sequencer = play.Sequencer;
            const auto bit = static_cast<std::uint16_t>(1u << Channel);
            if (!Mute) {
                sequencer.SetMuted(static_cast<std::uint16_t>(sequencer.Muted() & ~bit));
                return;
            }
            sequencer.SetMuted(static_cast<std::uint16_t>(sequencer.Muted() | bit));
            sequencer.ReleaseChannel(Channel);
        });
    });
}

namespace {
// A setting of the owner's sequencer, asked for and waited on. The request is a copy: a wait
// that gave up leaves it to run later.
void SetOnSequencer(bool initialized, TVantrelMidi::TPlayback& play,
                    std::function<void(TVantrelMidi::TPlayback&)> set)
{
    if (!initialized)
        throw EVtMidi(VtErrorText::NotInitialized);
    play.AskAndWait([&play, set = std::move(set)] { set(play); });
}
}  // namespace

void TVantrelMidi::SetLoopCount(int Count)
{
    VantrelGuard("TVantrelMidi::SetLoopCount", [&] {
        SetOnSequencer(FInitialized, *FPlay,
                       [Count](TPlayback& play) { play.Sequencer.SetLoopCount(Count); });
    });
}

void TVantrelMidi::SetTranspose(int Semitones)
{
    VantrelGuard("TVantrelMidi::SetTranspose", [&] {
        SetOnSequencer(FInitialized, *FPlay,
                       [Semitones](TPlayback& play) { play.Sequencer.SetTranspose(Semitones); });
    });
}

// Track numbers belong to the song playing: with none, there is no track to set.
void TVantrelMidi::SetTrackMute(int Track, bool Mute)
{
    VantrelGuard("TVantrelMidi::SetTrackMute", [&] {
        SetOnSequencer(FInitialized, *FPlay, [Track, Mute](TPlayback& play) {
            if (play.Playing.load(std::memory_order_relaxed))
                play.Sequencer.SetTrackMute(Track, Mute);
        });
    });
}

void TVantrelMidi::SetTrackSolo(int Track, bool Solo)
{
    VantrelGuard("TVantrelMidi::SetTrackSolo", [&] {
        SetOnSequencer(FInitialized, *FPlay, [Track, Solo](TPlayback& play) {
            if (play.Playing.load(std::memory_order_relaxed))
                play.Sequencer.SetTrackSolo(Track, Solo);
        });
    });
}

}  // namespace VantrelMidiSystem
