// Sequencer: play, stop, repeat and fade, and the queue of immediate messages.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_song_map.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
using VantrelSystem::VantrelGuard;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr DWORD DefaultTempo = 500000;
constexpr std::uint8_t MetaTempo = 0x51;
constexpr DWORD StopWaitMs = 1000;

constexpr TVantrelMidiChannel ChannelDefaults(std::uint8_t program)
{
    return TVantrelMidiChannel{0, program, 100, 64, 127, 40, 0, 0};
}

// Steps a position over the entries that lie before the given tick.
template <class Iterator, class List>
void SkipBefore(Iterator& pos, const List& list, DWORD tick)
{
    while (pos != list.cend() && pos->Time < tick)
        ++pos;
}
}  // namespace

void TVantrelMidi::Play(const AnsiString& DataName, bool Loop)
{
    VantrelGuard("TVantrelMidi::Play", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        if (Playing() && !FPaused.load(std::memory_order_acquire))
            return;
        auto entry = FDataMap.find(DataName);
        if (entry == FDataMap.end())
            throw EVtMidi(VtErrorText::NoSuchData + DataName);
        EndPause();
        Reset();
        FLoop = Loop;
        FData = entry->second.Get();
        FShortPos = FData->ShortMessages.cbegin();
        FLongPos = FData->LongMessages.cbegin();
        FMetaPos = FData->MetaEvents.cbegin();
        std::fill(&FSounding[0][0], &FSounding[0][0] + sizeof FSounding, std::uint8_t{0});
        MidiReset(mrGMSystemOn);
        // Taken after the reset went out, so no song event can be placed ahead of it.
        FSongStartNs.store(AudioNowNs(), std::memory_order_relaxed);
        FPlaying.store(true, std::memory_order_release);
        // Lets a program follow starts the way it follows ends; the game assigns no handler.
        PostMessage(FWindowHandle, WM_MIDISTART, 0, 0);
    });
}

void TVantrelMidi::Stop()
{
    VantrelGuard("TVantrelMidi::Stop", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        EndPause();
        if (Playing()) {
            // An answer that came after an earlier Stop gave up waiting left the event set;
            // it must not pass for the answer to this request.
            FStopEvent->ResetEvent();
            FStopRequest.store(true, std::memory_order_release);
            FStopEvent->WaitFor(StopWaitMs);
        }
        FFadeTime.store(0, std::memory_order_release);
        midiOutReset(FMidiOut);
    });
}

void TVantrelMidi::SetFadeOut(int FadeTime)
{
    VantrelGuard("TVantrelMidi::SetFadeOut", [&] {
        if (!FInitialized)
            throw EVtMidi(VtErrorText::NotInitialized);
        // A length of 0 or less starts no fade; a negative one has no meaning as a duration.
        if (FadeTime <= 0 || FFadeTime.load(std::memory_order_acquire) != 0)
            return;
        // Counted from this fade's start: its first volume step goes out in the next cycle.
        FFadeCount = 0;
        FFadeVolume = 1.0f;
        FFadeStep = 1.0f / static_cast<float>(FadeTime);
        FFadeTime.store(FadeTime, std::memory_order_release);
    });
}

void TVantrelMidi::Reset()
{
    VantrelGuard("TVantrelMidi::Reset", [&] {
        FDeltaTime.store(0, std::memory_order_relaxed);
        FTimeRemainder = 0;
        FFadeTime.store(0, std::memory_order_release);
        FRepeatTime = 0;
        FMusicTempo.store(DefaultTempo, std::memory_order_relaxed);
        // Queued messages update the channels from the playback thread under FUserLock.
        TVantrelMidiChannel fresh[16];
        FUserLock->Acquire();
        for (TVantrelMidiChannel& channel : FChannels)
            channel = ChannelDefaults(channel.Program);
        std::copy(std::begin(FChannels), std::end(FChannels), fresh);
        FUserLock->Release();
        PublishChannels(fresh);
    });
}

void TVantrelMidi::SmfPlay(DWORD Elapsed)
{
    // The ratio scales the elapsed time into the song's own; 64 bits hold any cycle's worth.
    const std::uint64_t perTick =
        std::uint64_t{QuarterMs(FMusicTempo.load(std::memory_order_relaxed))} * TempoRatioScale;
    const DWORD ratio = FTempoRatio.load(std::memory_order_relaxed);
    const std::uint64_t time = FTimeRemainder + std::uint64_t{Elapsed} * ratio * FData->Division;
    const DWORD now =
        FDeltaTime.load(std::memory_order_relaxed) + static_cast<DWORD>(time / perTick);
    FDeltaTime.store(now, std::memory_order_relaxed);
    FTimeRemainder = static_cast<DWORD>(time % perTick);
    FCyclePerTick = perTick;
    FCycleRatio = ratio;
    FCycleTick = now;
    FTickShift = 0;

    const bool report = GetReport();
    if (report)
        DecayLevels();
    const bool looped = PlayDue(false);
    const bool fadedOut = FFadeTime.load(std::memory_order_acquire) != 0 && FadeStep(Elapsed);
    if (report)
        PublishChannels(FChannels);
    // FPlaying is cleared only once this cycle has finished with the song state, since a Play
    // on the main thread may follow at once. A completed fade ends the song: one WM_MIDIEND.
    if (fadedOut) {
        ReleaseNotes(CycleDueNs(0));
        EndPlayback();
        return;
    }
    // The song lasts until its latest End of Track, so a closing rest is kept.
    if (!looped && FMetaPos == FData->MetaEvents.cend() && FLongPos == FData->LongMessages.cend() &&
        FShortPos == FData->ShortMessages.cend() && now >= FData->TotalTime) {
        if (!FLoop) {
            EndPlayback();
            return;
        }
        LoopBack(FData->TotalTime);
        PlayDue(true);
    }
}

// Sends what is due: metas, then SysEx, then channel messages. One jump back a cycle: the next
// turn starts in the same cycle, and an end it reaches as well waits for the next cycle.
bool TVantrelMidi::PlayDue(bool Looped)
{
    for (;;) {
        DWORD endTick = 0;
        if (!PlayMetaEvents(endTick)) {
            SendDue(FDeltaTime.load(std::memory_order_relaxed), false);
            return Looped;
        }
        if (Looped) {
            SendDue(endTick, true);
            return true;
        }
        LoopBack(endTick);
        Looped = true;
    }
}

// Stops on an end text when the song loops: true, with the position left on it.
bool TVantrelMidi::PlayMetaEvents(DWORD& EndTick)
{
    const DWORD now = FDeltaTime.load(std::memory_order_relaxed);
    for (; FMetaPos != FData->MetaEvents.cend() && FMetaPos->Time <= now; ++FMetaPos) {
        const TMetaEvent& event = *FMetaPos;
        if (event.Type == MetaTempo) {
            FMusicTempo.store(static_cast<DWORD>(event.Value), std::memory_order_relaxed);
            continue;
        }
        const TLoopPoint point = LoopPointOf(event);
        if (point == TLoopPoint::Start) {
            FRepeatTime = event.Time;
        } else if (FLoop && point == TLoopPoint::End) {
            EndTick = event.Time;
            return true;
        }
    }
    return false;
}

void TVantrelMidi::SendDue(DWORD Tick, bool Before)
{
    auto due = [Tick, Before](DWORD time) { return Before ? time < Tick : time <= Tick; };
    for (; FLongPos != FData->LongMessages.cend() && due(FLongPos->Time); ++FLongPos)
        SendLongAt(*FLongPos, SongDueNs(FLongPos->Time));
    for (; FShortPos != FData->ShortMessages.cend() && due(FShortPos->Time); ++FShortPos)
        SendSongMessage(*FShortPos);
}

void TVantrelMidi::SendSongMessage(const TShortMessage& Message)
{
    const int kind = Message.Status & 0xF0;
    if (kind == 0x90 && Message.Data2 != 0 && Muted(Message.Status & 0x0F))
        return;
    if (LoopPointOf(Message) == TLoopPoint::Start)
        FRepeatTime = Message.Time;
    std::uint8_t& count = FSounding[Message.Status & 0x0F][Message.Data1 & 0x7F];
    if (kind == 0x90 && Message.Data2 != 0)
        count = static_cast<std::uint8_t>(std::min(count + 1, 255));
    else if ((kind == 0x80 || kind == 0x90) && count > 0)
        --count;
    // The channel record follows the message as ShortMsg keeps it; the word goes out dated.
    SendShortAt(Message, SongDueNs(Message.Time));
}

void TVantrelMidi::ReleaseNotes(std::int64_t DueNs)
{
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (std::uint8_t note = 0; note < 128; ++note) {
            for (std::uint8_t& count = FSounding[channel][note]; count > 0; --count)
                SendShortAt(TShortMessage(static_cast<std::uint8_t>(0x80 | channel), note, 0),
                            DueNs);
        }
    }
}

// The cycle turned its elapsed time into ticks at one tempo and ratio; an event lies as many
// ticks behind the position reached as it was late, plus the part of a tick not yet counted.
std::int64_t TVantrelMidi::SongDueNs(DWORD Tick) const
{
    const std::int64_t behind = std::int64_t{FCycleTick} - Tick - FTickShift;
    const double units =
        static_cast<double>(std::max<std::int64_t>(behind, 0)) * FCyclePerTick + FTimeRemainder;
    const double lateMs = units / (static_cast<double>(FCycleRatio) * FData->Division);
    const std::int64_t lateNs =
        std::llround(std::min(lateMs, static_cast<double>(FCycleElapsed)) * 1e6);
    return std::max<std::int64_t>(FCycleNs - lateNs, FSongStartNs.load(std::memory_order_relaxed));
}

std::int64_t TVantrelMidi::CycleDueNs(DWORD Late) const
{
    return FCycleNs - std::int64_t{std::min(Late, FCycleElapsed)} * 1000000;
}

// The turn ends at EndTick: what falls due before it still goes out, no note is left sounding,
// and the ticks the cycle ran past the end count in the next turn, so turns keep their length.
void TVantrelMidi::LoopBack(DWORD EndTick)
{
    SendDue(EndTick, true);
    ReleaseNotes(SongDueNs(EndTick));
    const DWORD over = FDeltaTime.load(std::memory_order_relaxed) - EndTick;
    const DWORD length = EndTick > FRepeatTime ? EndTick - FRepeatTime : 0;
    Repeat();
    if (length > 0)
        FDeltaTime.store(FRepeatTime + over % length, std::memory_order_relaxed);
    // Ticks after the jump are counted on from the end, so their due times follow the end's.
    FTickShift = FCycleTick - FDeltaTime.load(std::memory_order_relaxed);
}

bool TVantrelMidi::FadeStep(DWORD Elapsed)
{
    FFadeVolume -= static_cast<float>(Elapsed) * FFadeStep;
    if (FFadeCount % 32 == 0 && FFadeVolume >= 0.0f) {
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            const auto value = static_cast<std::uint8_t>(FChannels[channel].Volume * FFadeVolume);
            SendShortAt(TShortMessage(0, static_cast<std::uint8_t>(0xB0 + channel), 7, value),
                        CycleDueNs(0));
        }
    }
    const auto step = static_cast<std::int32_t>(Elapsed);
    const std::int64_t left =
        std::int64_t{FFadeTime.fetch_sub(step, std::memory_order_acq_rel)} - step;
    // Cycles of 0 ms could outrun even a fade of the longest length: wrap rather than overflow.
    FFadeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FFadeCount) + 1u);
    return left <= 0;
}

void TVantrelMidi::EndPlayback()
{
    FPlaying.store(false, std::memory_order_release);
    PostMessage(FWindowHandle, WM_MIDIEND, 0, 0);
}

void TVantrelMidi::Repeat()
{
    FMetaPos = FData->MetaEvents.cbegin();
    FLongPos = FData->LongMessages.cbegin();
    FShortPos = FData->ShortMessages.cbegin();
    FDeltaTime.store(FRepeatTime, std::memory_order_relaxed);
    for (; FMetaPos != FData->MetaEvents.cend() && FMetaPos->Time < FRepeatTime; ++FMetaPos)
        if (FMetaPos->Type == MetaTempo)
            FMusicTempo.store(static_cast<DWORD>(FMetaPos->Value), std::memory_order_relaxed);
    SkipBefore(FLongPos, FData->LongMessages, FRepeatTime);
    SkipBefore(FShortPos, FData->ShortMessages, FRepeatTime);
}

void TVantrelMidi::UserPlay(DWORD Elapsed)
{
    FUserLock->Acquire();
    while (!FUserQueue.empty() && FUserQueue.front().Time < Elapsed) {
        SendShortAt(FUserQueue.front(), CycleDueNs(Elapsed - FUserQueue.front().Time));
        FUserQueue.pop_front();
    }
    for (TShortMessage& message : FUserQueue)
        message.Time -= Elapsed;
    FUserLock->Release();
}

}  // namespace VantrelMidiSystem
