// The sequencer: elapsed time into ticks, due events into dated messages, loops and fades.
#include "library/midi/vtmidi_sequencer.h"

#include <algorithm>
#include <cmath>

#include "library/midi/vtmidi_chase.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace Midi = Platform::MidiBytes;

namespace {
constexpr std::uint8_t DefaultVolume = 100;

// Steps a position over the entries that lie before the given tick.
template <class Iterator, class List>
void SkipBefore(Iterator& pos, const List& list, std::uint32_t tick)
{
    while (pos != list.cend() && pos->Time < tick)
        ++pos;
}

}  // namespace

void TMidiSequencer::Reset()
{
    FPosition.store(0, std::memory_order_relaxed);
    FRemainder = 0;
    FFadeTime.store(0, std::memory_order_release);
    FRepeatTime = 0;
    FTempo.store(DefaultTempo, std::memory_order_relaxed);
    std::fill(std::begin(FVolume), std::end(FVolume), DefaultVolume);
}

void TMidiSequencer::Start(const TVantrelMidiData& Song, bool Loop, std::int64_t StartNs)
{
    FSong = &Song;
    FLoop = Loop;
    FShortPos = Song.ShortMessages.cbegin();
    FLongPos = Song.LongMessages.cbegin();
    FMetaPos = Song.MetaEvents.cbegin();
    std::fill(&FSounding[0][0], &FSounding[0][0] + sizeof FSounding, std::uint8_t{0});
    FSongStartNs = StartNs;
}

TMidiSequencer::TCycle TMidiSequencer::Advance(std::uint32_t Elapsed, std::int64_t NowNs)
{
    FCycleNs = NowNs;
    FCycleElapsed = Elapsed;
    // The ratio scales the elapsed time into the song's own; 64 bits hold any cycle's worth.
    const std::uint64_t perTick =
        std::uint64_t{QuarterMs(FTempo.load(std::memory_order_relaxed))} * TempoRatioScale;
    const std::uint64_t time = FRemainder + std::uint64_t{Elapsed} * FTempoRatio * FSong->Division;
    const std::uint32_t now = Position() + static_cast<std::uint32_t>(time / perTick);
    FPosition.store(now, std::memory_order_relaxed);
    FRemainder = static_cast<std::uint32_t>(time % perTick);
    FCyclePerTick = perTick;
    FCycleRatio = FTempoRatio;
    FCycleTick = now;
    FTickShift = 0;

    const bool looped = PlayDue(false);
    if (Fading() && FadeStep(Elapsed)) {
        ReleaseNotes(CycleDueNs());
        return TCycle::Faded;
    }
    // The song lasts until its latest End of Track, so a closing rest is kept.
    if (!looped && FMetaPos == FSong->MetaEvents.cend() && FLongPos == FSong->LongMessages.cend() &&
        FShortPos == FSong->ShortMessages.cend() && now >= FSong->TotalTime) {
        if (!FLoop)
            return TCycle::Ended;
        LoopBack(FSong->TotalTime);
        PlayDue(true);
    }
    return TCycle::Playing;
}

// Sends what is due: metas, then SysEx, then channel messages. One jump back a cycle: the next
// turn starts in the same cycle, and an end it reaches as well waits for the next cycle.
bool TMidiSequencer::PlayDue(bool Looped)
{
    for (;;) {
        std::uint32_t endTick = 0;
        if (!PlayMetaEvents(endTick)) {
            SendDue(Position(), false);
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
bool TMidiSequencer::PlayMetaEvents(std::uint32_t& EndTick)
{
    const std::uint32_t now = Position();
    for (; FMetaPos != FSong->MetaEvents.cend() && FMetaPos->Time <= now; ++FMetaPos) {
        const TMetaEvent& event = *FMetaPos;
        if (event.Type == Midi::MetaTempo) {
            FTempo.store(static_cast<std::uint32_t>(event.Value), std::memory_order_relaxed);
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

void TMidiSequencer::SendDue(std::uint32_t Tick, bool Before)
{
    auto due = [Tick, Before](std::uint32_t time) { return Before ? time < Tick : time <= Tick; };
    for (; FLongPos != FSong->LongMessages.cend() && due(FLongPos->Time); ++FLongPos)
        FSink.SendLong(*FLongPos, SongDueNs(FLongPos->Time));
    for (; FShortPos != FSong->ShortMessages.cend() && due(FShortPos->Time); ++FShortPos)
        SendSongMessage(*FShortPos);
}

void TMidiSequencer::SendSongMessage(const TShortMessage& Message)
{
    const int kind = Message.Status & 0xF0;
    const int channel = Message.Status & 0x0F;
    if (kind == Midi::NoteOn && Message.Data2 != 0 && IsMuted(channel))
        return;
    if (LoopPointOf(Message) == TLoopPoint::Start)
        FRepeatTime = Message.Time;
    SetVolumeBase(Message);
    std::uint8_t& count = FSounding[channel][Message.Data1 & 0x7F];
    if (kind == Midi::NoteOn && Message.Data2 != 0)
        count = static_cast<std::uint8_t>(std::min(count + 1, 255));
    else if ((kind == Midi::NoteOff || kind == Midi::NoteOn) && count > 0)
        --count;
    FSink.SendShort(Message, SongDueNs(Message.Time));
}

// The song's own volume is what a fade scales; the fade's own messages never change it.
void TMidiSequencer::SetVolumeBase(const TShortMessage& Message)
{
    if ((Message.Status & 0xF0) == Midi::ControlChange && Message.Data1 == Midi::ChannelVolume &&
        !Fading())
        FVolume[Message.Status & 0x0F] = Message.Data2;
}

void TMidiSequencer::ReleaseNotes(std::int64_t DueNs)
{
    for (int channel = 0; channel < 16; ++channel) {
        for (std::uint8_t note = 0; note < 128; ++note) {
            for (std::uint8_t& count = FSounding[channel][note]; count > 0; --count)
                FSink.SendShort(
                    TShortMessage(static_cast<std::uint8_t>(Midi::NoteOff | channel), note, 0),
                    DueNs);
        }
    }
}

void TMidiSequencer::ReleaseChannel(int Channel)
{
    const auto status = static_cast<std::uint8_t>(Midi::NoteOff | Channel);
    for (std::uint8_t note = 0; note < 128; ++note)
        for (std::uint8_t& count = FSounding[Channel][note]; count > 0; --count)
            FSink.SendShort(TShortMessage(status, note, 0), NotDated);
}

// The cycle turned its elapsed time into ticks at one tempo and ratio; an event lies as many
// ticks behind the position reached as it was late, plus the part of a tick not yet counted.
std::int64_t TMidiSequencer::SongDueNs(std::uint32_t Tick) const
{
    const std::int64_t behind = std::int64_t{FCycleTick} - Tick - FTickShift;
    const double units =
        static_cast<double>(std::max<std::int64_t>(behind, 0)) * FCyclePerTick + FRemainder;
    const double lateMs = units / (static_cast<double>(FCycleRatio) * FSong->Division);
    const std::int64_t lateNs =
        std::llround(std::min(lateMs, static_cast<double>(FCycleElapsed)) * 1e6);
    return std::max<std::int64_t>(FCycleNs - lateNs, FSongStartNs);
}

// The turn ends at EndTick: what falls due before it still goes out, no note is left sounding,
// and the ticks the cycle ran past the end count in the next turn, so turns keep their length.
void TMidiSequencer::LoopBack(std::uint32_t EndTick)
{
    SendDue(EndTick, true);
    ReleaseNotes(SongDueNs(EndTick));
    const std::uint32_t over = Position() - EndTick;
    const std::uint32_t length = EndTick > FRepeatTime ? EndTick - FRepeatTime : 0;
    Repeat();
    if (length > 0)
        FPosition.store(FRepeatTime + over % length, std::memory_order_relaxed);
    // Ticks after the jump are counted on from the end, so their due times follow the end's.
    FTickShift = FCycleTick - Position();
}

void TMidiSequencer::Repeat()
{
    FMetaPos = FSong->MetaEvents.cbegin();
    FLongPos = FSong->LongMessages.cbegin();
    FShortPos = FSong->ShortMessages.cbegin();
    FPosition.store(FRepeatTime, std::memory_order_relaxed);
    for (; FMetaPos != FSong->MetaEvents.cend() && FMetaPos->Time < FRepeatTime; ++FMetaPos)
        if (FMetaPos->Type == Midi::MetaTempo)
            FTempo.store(static_cast<std::uint32_t>(FMetaPos->Value), std::memory_order_relaxed);
    SkipBefore(FLongPos, FSong->LongMessages, FRepeatTime);
    SkipBefore(FShortPos, FSong->ShortMessages, FRepeatTime);
}

void TMidiSequencer::SetFadeOut(std::int32_t FadeTime)
{
    // A length of 0 or less starts no fade; a negative one has no meaning as a duration.
    if (FadeTime <= 0 || FFadeTime.load(std::memory_order_acquire) != 0)
        return;
    // Counted from this fade's start: its first volume step goes out in the next cycle.
    FFadeCount = 0;
    FFadeVolume = 1.0f;
    FFadeStep = 1.0f / static_cast<float>(FadeTime);
    FFadeTime.store(FadeTime, std::memory_order_release);
}

bool TMidiSequencer::FadeStep(std::uint32_t Elapsed)
{
    FFadeVolume -= static_cast<float>(Elapsed) * FFadeStep;
    if (FFadeCount % 32 == 0 && FFadeVolume >= 0.0f) {
        for (int channel = 0; channel < 16; ++channel) {
            const auto value = static_cast<std::uint8_t>(FVolume[channel] * FFadeVolume);
            FSink.SendShort(TShortMessage(static_cast<std::uint8_t>(Midi::ControlChange | channel),
                                          Midi::ChannelVolume, value),
                            CycleDueNs());
        }
    }
    const auto step = static_cast<std::int32_t>(Elapsed);
    const std::int64_t left =
        std::int64_t{FFadeTime.fetch_sub(step, std::memory_order_acq_rel)} - step;
    // Cycles of 0 ms could outrun even a fade of the longest length: wrap rather than overflow.
    FFadeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FFadeCount) + 1u);
    return left <= 0;
}

std::uint32_t TMidiSequencer::PlayTimeMs() const
{
    if (!FSong)
        return 0;
    const std::uint64_t at = TickToTime(*FSong, Position());
    return WholeMs(*FSong, at * TempoRatioScale + FRemainder, TempoRatioScale);
}

void TMidiSequencer::Seek(std::uint32_t Milliseconds)
{
    TSongPoint point = TimeToTick(*FSong, std::uint64_t{Milliseconds} * FSong->Division);
    const std::uint32_t end = SeekEnd();
    if (point.Tick >= end)
        point = {end, 0};
    // A fade under way goes on from the song's own volumes there, sent again in the next cycle
    // over the chased ones.
    const std::int32_t fade = FFadeTime.load(std::memory_order_acquire);
    Reset();
    ChaseTo(point.Tick);
    FFadeTime.store(fade, std::memory_order_release);
    FFadeCount = 0;
    FPosition.store(point.Tick, std::memory_order_relaxed);
    FRemainder = point.Remainder * TempoRatioScale;
}

// Playing from the start with a loop, the first loop end met sends the song back: no later
// point is ever reached. Without one (or without Loop) the song's end is the furthest.
std::uint32_t TMidiSequencer::SeekEnd() const
{
    if (FLoop) {
        for (const TMetaEvent& event : FSong->MetaEvents)
            if (LoopPointOf(event) == TLoopPoint::End)
                return std::min(event.Time, FSong->TotalTime);
    }
    return FSong->TotalTime;
}

// Everything before Tick has happened: its SysEx blocks go out again in order, then the channel
// state in force; notes stay silent. Events at Tick itself are left to the next cycle.
void TMidiSequencer::ChaseTo(std::uint32_t Tick)
{
    FMetaPos = FSong->MetaEvents.cbegin();
    FLongPos = FSong->LongMessages.cbegin();
    FShortPos = FSong->ShortMessages.cbegin();
    for (; FMetaPos != FSong->MetaEvents.cend() && FMetaPos->Time < Tick; ++FMetaPos) {
        if (FMetaPos->Type == Midi::MetaTempo)
            FTempo.store(static_cast<std::uint32_t>(FMetaPos->Value), std::memory_order_relaxed);
        if (LoopPointOf(*FMetaPos) == TLoopPoint::Start)
            FRepeatTime = FMetaPos->Time;
    }
    // A tempo at Tick is in force there already, as the time left over from the seek counts in it.
    for (auto at = FMetaPos; at != FSong->MetaEvents.cend() && at->Time == Tick; ++at)
        if (at->Type == Midi::MetaTempo)
            FTempo.store(static_cast<std::uint32_t>(at->Value), std::memory_order_relaxed);
    for (; FLongPos != FSong->LongMessages.cend() && FLongPos->Time < Tick; ++FLongPos)
        FSink.SendLong(*FLongPos, NotDated);
    TChannelChase chase;
    for (; FShortPos != FSong->ShortMessages.cend() && FShortPos->Time < Tick; ++FShortPos) {
        chase.Apply(*FShortPos);
        SetVolumeBase(*FShortPos);
        if (LoopPointOf(*FShortPos) == TLoopPoint::Start)
            FRepeatTime = std::max(FRepeatTime, FShortPos->Time);
    }
    for (const TShortMessage& message : chase.Messages())
        FSink.SendShort(message, NotDated);
}

}  // namespace VantrelMidiSystem
