// Player operations: song length, position, seek, pause, tempo ratio and channel mute.
#include <algorithm>
#include <cmath>
#include <limits>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_chase.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr std::uint8_t MetaTempo = 0x51;
constexpr double SlowestRatio = 0.25;
constexpr double FastestRatio = 4.0;

// The port lock for one operation: the playback thread is never inside a cycle meanwhile.
class TPortHeld {
public:
    explicit TPortHeld(TCriticalSection& lock) : FLock(lock) { FLock.Acquire(); }
    ~TPortHeld() { FLock.Release(); }
    TPortHeld(const TPortHeld&) = delete;
    TPortHeld& operator=(const TPortHeld&) = delete;

private:
    TCriticalSection& FLock;
};

// Song time in ms x Division x scale, rounded to whole milliseconds.
DWORD WholeMs(const TVantrelMidiDataInfo& data, std::uint64_t time, DWORD scale)
{
    const std::uint64_t unit = std::uint64_t{data.Division} * scale;
    const std::uint64_t ms = (time + unit / 2) / unit;
    return static_cast<DWORD>(std::min<std::uint64_t>(ms, std::numeric_limits<DWORD>::max()));
}
}  // namespace

DWORD TVantrelMidi::GetDataTime(const AnsiString& DataName)
{
    return VantrelGuard("TVantrelMidi::GetDataTime", [&]() -> DWORD {
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        const TVantrelMidiData& data = *entry->second.Get();
        return WholeMs(data, TickToTime(data, data.TotalTime), 1);
    });
}

DWORD TVantrelMidi::GetPlayTime()
{
    return VantrelGuard("TVantrelMidi::GetPlayTime", [&]() -> DWORD {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPortHeld held(*FPortLock);
        if (!Playing())
            return 0;
        const std::uint64_t at = TickToTime(*FData, FDeltaTime.load(std::memory_order_relaxed));
        return WholeMs(*FData, at * TempoRatioScale + FTimeRemainder, TempoRatioScale);
    });
}

void TVantrelMidi::Seek(DWORD Milliseconds)
{
    VantrelGuard("TVantrelMidi::Seek", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPortHeld held(*FPortLock);
        if (!Playing())
            return;
        TSongPoint point = TimeToTick(*FData, std::uint64_t{Milliseconds} * FData->Division);
        const std::uint32_t end = SeekEnd();
        if (point.Tick >= end)
            point = {end, 0};
        ReleaseNotes();
        // Reset's fresh channels match the device after the reset below; a fade under way
        // goes on, its volumes sent again in the next cycle over the chased ones.
        const std::int32_t fade = FFadeTime.load(std::memory_order_acquire);
        Reset();
        FFadeTime.store(fade, std::memory_order_release);
        FFadeCount = 0;
        MidiReset(mrGMSystemOn);
        ChaseTo(point.Tick);
        FDeltaTime.store(point.Tick, std::memory_order_relaxed);
        FTimeRemainder = point.Remainder * TempoRatioScale;
        // The song goes on from here: nothing after the seek is placed before the chase.
        FSongStartNs.store(AudioNowNs(), std::memory_order_relaxed);
    });
}

// Playing from the start with a loop, the first loop end met sends the song back: no later
// point is ever reached. Without one (or without Loop) the song's end is the furthest.
std::uint32_t TVantrelMidi::SeekEnd() const
{
    if (FLoop) {
        for (const TMetaEvent& event : FData->MetaEvents)
            if (LoopPointOf(event) == TLoopPoint::End)
                return std::min(event.Time, FData->TotalTime);
    }
    return FData->TotalTime;
}

// Everything before Tick has happened: its SysEx blocks go out again in order, then the channel
// state in force; notes stay silent. Events at Tick itself are left to the next cycle.
void TVantrelMidi::ChaseTo(std::uint32_t Tick)
{
    FMetaPos = FData->MetaEvents.cbegin();
    FLongPos = FData->LongMessages.cbegin();
    FShortPos = FData->ShortMessages.cbegin();
    for (; FMetaPos != FData->MetaEvents.cend() && FMetaPos->Time < Tick; ++FMetaPos) {
        if (FMetaPos->Type == MetaTempo)
            FMusicTempo.store(static_cast<DWORD>(FMetaPos->Value), std::memory_order_relaxed);
        if (LoopPointOf(*FMetaPos) == TLoopPoint::Start)
            FRepeatTime = FMetaPos->Time;
    }
    // A tempo at Tick is in force there already, as the time left over from the seek counts in it.
    for (auto at = FMetaPos; at != FData->MetaEvents.cend() && at->Time == Tick; ++at)
        if (at->Type == MetaTempo)
            FMusicTempo.store(static_cast<DWORD>(at->Value), std::memory_order_relaxed);
    for (; FLongPos != FData->LongMessages.cend() && FLongPos->Time < Tick; ++FLongPos)
        LongMsg(*FLongPos);
    TChannelChase chase;
    for (; FShortPos != FData->ShortMessages.cend() && FShortPos->Time < Tick; ++FShortPos) {
        chase.Apply(*FShortPos);
        if (LoopPointOf(*FShortPos) == TLoopPoint::Start)
            FRepeatTime = std::max(FRepeatTime, FShortPos->Time);
    }
    for (const TShortMessage& message : chase.Messages())
        ShortMsg(message);
}

void TVantrelMidi::Pause()
{
    VantrelGuard("TVantrelMidi::Pause", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        TPortHeld held(*FPortLock);
        if (!Playing() || FPaused.load(std::memory_order_acquire))
            return;
        FPaused.store(true, std::memory_order_release);
        ReleaseNotes();
    });
}

void TVantrelMidi::Resume()
{
    VantrelGuard("TVantrelMidi::Resume", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        FSongStartNs.store(AudioNowNs(), std::memory_order_relaxed);
        FPaused.store(false, std::memory_order_release);
    });
}

bool TVantrelMidi::GetPaused()
{
    return VantrelGuard("TVantrelMidi::GetPaused", [&]() -> bool {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        return FPaused.load(std::memory_order_acquire);
    });
}

// The playback thread leaves a paused song alone, so no stop request need wait for its answer.
// Only the main thread sets FPaused, so it can be read before the lock: a Stop while playing
// must not wait here for a cycle that is late to end.
void TVantrelMidi::EndPause()
{
    if (!FPaused.load(std::memory_order_acquire))
        return;
    TPortHeld held(*FPortLock);
    FPaused.store(false, std::memory_order_release);
    if (Playing()) {
        FPlaying.store(false, std::memory_order_release);
        PostMessage(FWindowHandle, WM_MIDIEND, 0, 0);
    }
}

void TVantrelMidi::SetTempoRatio(double Ratio)
{
    VantrelGuard("TVantrelMidi::SetTempoRatio", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (std::isnan(Ratio))
            return;
        const double ratio = std::clamp(Ratio, SlowestRatio, FastestRatio);
        FTempoRatio.store(static_cast<DWORD>(std::lround(ratio * TempoRatioScale)),
                          std::memory_order_relaxed);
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
        TPortHeld held(*FPortLock);
        const auto bit = static_cast<std::uint16_t>(1u << Channel);
        if (!Mute) {
            FMutedChannels.fetch_and(static_cast<std::uint16_t>(~bit), std::memory_order_relaxed);
            return;
        }
        FMutedChannels.fetch_or(bit, std::memory_order_relaxed);
        const auto status = static_cast<std::uint8_t>(0x80 | Channel);
        for (std::uint8_t note = 0; note < 128; ++note)
            for (std::uint8_t& count = FSounding[Channel][note]; count > 0; --count)
                ShortMsg(TShortMessage(status, note, 0));
    });
}

}  // namespace VantrelMidiSystem
