// The sequencer: elapsed time into ticks, due events into dated messages, loops and fades.
#include "library/midi/vtmidi_sequencer.h"

#include <algorithm>
#include <cmath>

#include "library/midi/vtmidi_chase.h"
#include "platform/audio/gs_effects.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace Midi = Platform::MidiBytes;

namespace {
constexpr std::uint8_t DefaultVolume = 100;
constexpr std::uint8_t PedalDown = 64;

// Steps a position over the entries that lie before the given tick.
template <class Iterator, class List>
void SkipBefore(Iterator& pos, const List& list, std::uint32_t tick)
{
    while (pos != list.cend() && pos->Time < tick)
        ++pos;
}

TShortMessage Control(int channel, std::uint8_t controller, std::uint8_t value)
{
    return TShortMessage(static_cast<std::uint8_t>(Midi::ControlChange | channel), controller,
                         value);
}

TShortMessage Bend(int channel, std::uint16_t value)
{
    return TShortMessage(static_cast<std::uint8_t>(Midi::PitchBend | channel),
                         static_cast<std::uint8_t>(value & 0x7F),
                         static_cast<std::uint8_t>(value >> 7));
}

bool IsNoteOn(const TShortMessage& m)
{
    return (m.Status & 0xF0) == Midi::NoteOn && m.Data2 != 0;
}

// A block that puts the whole device back to its power-on state.
bool IsDeviceReset(const TLongMessage& m)
{
    using Kind = Platform::SysExMeaning::Kind;
    const Kind kind =
        Platform::ClassifySysEx(m.Data, static_cast<std::size_t>(std::max(m.Length, 0))).What;
    return kind == Kind::GMSystemOn || kind == Kind::GSReset || kind == Kind::XGSystemOn;
}

// The song's last device reset before the tick, or the list's end when it has none.
TLongMessageList::const_iterator LastResetBefore(const TVantrelMidiData& song, std::uint32_t tick)
{
    auto found = song.LongMessages.cend();
    for (auto at = song.LongMessages.cbegin(); at != song.LongMessages.cend() && at->Time < tick;
         ++at)
        if (IsDeviceReset(*at))
            found = at;
    return found;
}
}  // namespace

void TMidiSequencer::Reset()
{
    FPosition.store(0, std::memory_order_relaxed);
    FRemainder = 0;
    FFadeTime.store(0, std::memory_order_release);
    FRepeatTime = 0;
    FTempo.store(DefaultTempo, std::memory_order_relaxed);
    FRecord.Clear();
    FTransposer.ResetRhythm();
}

void TMidiSequencer::TChannelRecord::Clear()
{
    std::fill(std::begin(Volume), std::end(Volume), DefaultVolume);
    std::fill(std::begin(Sustain), std::end(Sustain), std::uint8_t{0});
    std::fill(std::begin(Sostenuto), std::end(Sostenuto), std::uint8_t{0});
    std::fill(std::begin(Bend), std::end(Bend), CentreBend);
}

void TMidiSequencer::Start(const TVantrelMidiData& Song, bool Loop, std::int64_t StartNs)
{
    FSong = &Song;
    FLoop = Loop;
    FirstShort();
    FLongPos = Song.LongMessages.cbegin();
    FMetaPos = Song.MetaEvents.cbegin();
    FNextTempo = FMetaPos;
    FLoopStateTick = UINT32_MAX;
    FTurns = 0;
    // Track numbers belong to a song: each starts with every track heard.
    FTracks.assign(Song.TrackCount, 0);
    FSoloed = 0;
    FTransposer.ClearNotes();
    FSegments.clear();
    FTurnSegment = FDueSegment = 0;
    std::fill(&FSounding[0][0], &FSounding[0][0] + sizeof FSounding, std::uint8_t{0});
    FSongStartNs = StartNs;
    RestartCues(0);
    FSink.DropCues();
}

// Every member but the sink: a member added to the sequencer belongs here too.
void TMidiSequencer::HandOver(TMidiSequencer& To) const
{
    To.FSong = FSong;
    To.FLoop = FLoop;
    To.FShortPos = FShortPos;
    To.FShortIndex = FShortIndex;
    To.FLongPos = FLongPos;
    To.FMetaPos = FMetaPos;
    To.FNextTempo = FNextTempo;
    To.FPosition.store(Position(), std::memory_order_relaxed);
    To.FTempo.store(Tempo(), std::memory_order_relaxed);
    To.FRemainder = FRemainder;
    To.FRepeatTime = FRepeatTime;
    To.FTempoRatio = FTempoRatio;
    To.FMuted = FMuted;
    To.FLoopCount = FLoopCount;
    To.FTurns = FTurns;
    To.FTracks = FTracks;
    To.FSoloed = FSoloed;
    To.FTransposer = FTransposer;
    To.FFadeTime.store(FadeLeft(), std::memory_order_release);
    To.FFadeCount = FFadeCount;
    To.FFadeVolume = FFadeVolume;
    To.FFadeStep = FFadeStep;
    To.FFadeSteps.store(FFadeSteps.load(std::memory_order_relaxed), std::memory_order_release);
    To.FRecord = FRecord;
    To.FLoopRecord = FLoopRecord;
    To.FLoopStateTick = FLoopStateTick;
    std::copy(&FSounding[0][0], &FSounding[0][0] + sizeof FSounding, &To.FSounding[0][0]);
    To.FCycleNs = FCycleNs;
    To.FCycleElapsed = FCycleElapsed;
    To.FCycleRatio = FCycleRatio;
    To.FCycleUnits = FCycleUnits;
    To.FSegments = FSegments;
    To.FTurnSegment = FTurnSegment;
    To.FDueSegment = FDueSegment;
    To.FSongStartNs = FSongStartNs;
}

TMidiSequencer::TCycle TMidiSequencer::Advance(std::uint32_t Elapsed, std::int64_t NowNs)
{
    FCycleNs = NowNs;
    FCycleElapsed = Elapsed;
    FCycleRatio = FTempoRatio;
    FCycleUnits = std::int64_t{Elapsed} * FTempoRatio * FSong->Division;
    FSegments.clear();
    FTurnSegment = FDueSegment = 0;
    const std::uint32_t remainder = FRemainder;
    CountUnits(remainder + static_cast<std::uint64_t>(FCycleUnits), -std::int64_t{remainder});

    const bool looped = PlayDue(false);
    if (Fading() && FadeStep(Elapsed)) {
        Silence(CycleDueNs());
        return TCycle::Faded;
    }
    // The song lasts until its latest End of Track, so a closing rest is kept.
    if (!looped && FMetaPos == FSong->MetaEvents.cend() && FLongPos == FSong->LongMessages.cend() &&
        FShortPos == FSong->ShortMessages.cend() && Position() >= FSong->TotalTime) {
        if (!LoopsOn()) {
            Silence(SongDueNs(FSong->TotalTime));
            return TCycle::Ended;
        }
        LoopBack(FSong->TotalTime);
        PlayDue(true);
    }
    return TCycle::Playing;
}

// The elapsed time, scaled by the tempo ratio, is song time in us x Division; each tick takes as
// many units as its tempo's microseconds, and a tempo change counts from its own tick. However
// many changes the time passes, each starts a segment that dates the events after it.
void TMidiSequencer::CountUnits(std::uint64_t Units, std::int64_t At)
{
    std::uint32_t position = Position();
    std::uint32_t tempo = PlayedTempo(FTempo.load(std::memory_order_relaxed));
    FSegments.push_back({position, tempo, At});
    for (FindNextTempo(); FNextTempo != FSong->MetaEvents.cend(); FindNextTempo()) {
        const std::uint64_t needed = std::uint64_t{FNextTempo->Time - position} * tempo;
        if (needed > Units)
            break;
        Units -= needed;
        At += static_cast<std::int64_t>(needed);
        position = FNextTempo->Time;
        FTempo.store(static_cast<std::uint32_t>(FNextTempo->Value), std::memory_order_relaxed);
        tempo = PlayedTempo(static_cast<std::uint32_t>(FNextTempo->Value));
        FSegments.push_back({position, tempo, At});
        ++FNextTempo;
    }
    const std::uint64_t ticks = std::min<std::uint64_t>(Units / tempo, UINT32_MAX - position);
    FPosition.store(position + static_cast<std::uint32_t>(ticks), std::memory_order_relaxed);
    FRemainder = static_cast<std::uint32_t>(Units % tempo);
}

void TMidiSequencer::FindNextTempo()
{
    const std::uint32_t position = Position();
    while (FNextTempo != FSong->MetaEvents.cend() &&
           (FNextTempo->Type != Midi::MetaTempo || FNextTempo->Time < position))
        ++FNextTempo;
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
        } else if (point == TLoopPoint::End && LoopsOn()) {
            EndTick = event.Time;
            return true;
        }
    }
    return false;
}

// In the song's order, a tick's SysEx before its channel messages: what the sequencer keeps of
// the channels follows a device reset only after the messages that came before it.
void TMidiSequencer::SendDue(std::uint32_t Tick, bool Before)
{
    PassCues(Tick, Before);
    auto due = [Tick, Before](std::uint32_t time) { return Before ? time < Tick : time <= Tick; };
    for (;;) {
        const bool longDue = FLongPos != FSong->LongMessages.cend() && due(FLongPos->Time);
        const bool shortDue = FShortPos != FSong->ShortMessages.cend() && due(FShortPos->Time);
        if (longDue && (!shortDue || FLongPos->Time <= FShortPos->Time)) {
            SendSongLong(*FLongPos++);
        } else if (shortDue) {
            SendSongMessage(*FShortPos, ShortTrack());
            NextShort();
        } else {
            break;
        }
    }
}

// A device reset lets go of the pedals and puts volumes and bends back: so does the record.
void TMidiSequencer::SendSongLong(const TLongMessage& Message)
{
    if (IsDeviceReset(Message))
        FRecord.Clear();
    FTransposer.FollowLong(Message);
    FSink.SendLong(Message, SongDueNs(Message.Time));
}

void TMidiSequencer::SendSongMessage(const TShortMessage& Message, std::uint16_t Track)
{
    const int channel = Message.Status & 0x0F;
    if (IsNoteOn(Message) && (IsMuted(channel) || TrackSilenced(Track)))
        return;
    if (LoopPointOf(Message) == TLoopPoint::Start)
        FRepeatTime = Message.Time;
    FRecord.Follow(Message);
    // During a fade the song's own volume is heard scaled, as the fade's steps are.
    if ((Message.Status & 0xF0) == Midi::ControlChange && Message.Data1 == Midi::ChannelVolume &&
        FadingByVolume()) {
        const float scaled = static_cast<float>(Message.Data2) * std::max(FFadeVolume, 0.0f);
        FSink.SendShort(Control(channel, Midi::ChannelVolume, static_cast<std::uint8_t>(scaled)),
                        SongDueNs(Message.Time));
        return;
    }
    SendNote(Message, Track, SongDueNs(Message.Time));
}

// Through the transposer, counting what sounds at each pitch sent. A note-on whose key still
// sounds at another pitch (the transposition changed meanwhile) ends that note first: its own
// note-off will go to the new pitch.
void TMidiSequencer::SendNote(const TShortMessage& Message, std::uint16_t Track, std::int64_t DueNs)
{
    const TNoteTransposer::TMapped mapped = FTransposer.Map(Message);
    const int channel = Message.Status & 0x0F;
    const std::uint8_t previous = mapped.Previous;
    if (previous != TNoteTransposer::NoPitch && FSounding[channel][previous] > 0 &&
        (!mapped.Send || mapped.Message.Data1 != previous)) {
        --FSounding[channel][previous];
        FSink.SendShort(
            TShortMessage(static_cast<std::uint8_t>(Midi::NoteOff | channel), previous, 0), DueNs);
    }
    if (!mapped.Send)
        return;
    const TShortMessage& sent = mapped.Message;
    const int kind = sent.Status & 0xF0;
    std::uint8_t& count = FSounding[channel][sent.Data1 & 0x7F];
    if (IsNoteOn(sent)) {
        count = static_cast<std::uint8_t>(std::min(count + 1, 255));
        FSoundingTrack[channel][sent.Data1 & 0x7F] = Track;
    } else if ((kind == Midi::NoteOff || kind == Midi::NoteOn) && count > 0) {
        --count;
    }
    FSink.SendShort(sent, DueNs);
}

std::uint16_t TMidiSequencer::ShortTrack() const
{
    return FShortIndex < FSong->ShortTracks.size() ? FSong->ShortTracks[FShortIndex] : NoTrack;
}

void TMidiSequencer::NextShort()
{
    ++FShortPos;
    ++FShortIndex;
}

void TMidiSequencer::FirstShort()
{
    FShortPos = FSong->ShortMessages.cbegin();
    FShortIndex = 0;
}

bool TMidiSequencer::LoopsOn() const
{
    return FLoop && (FLoopCount == 0 || FTurns + 1 < FLoopCount);
}

// A song made without its tracks (not from a file) has none to silence.
bool TMidiSequencer::TrackSilenced(std::uint16_t Track) const
{
    if (Track >= FTracks.size())
        return false;
    const std::uint8_t flags = FTracks[Track];
    return (flags & TrackMuted) || (FSoloed > 0 && !(flags & TrackSoloed));
}

void TMidiSequencer::SetTrackMute(int Track, bool Mute)
{
    SetTrackFlag(Track, TrackMuted, Mute);
}

void TMidiSequencer::SetTrackSolo(int Track, bool Solo)
{
    SetTrackFlag(Track, TrackSoloed, Solo);
}

void TMidiSequencer::SetTrackFlag(int Track, std::uint8_t Flag, bool Set)
{
    if (Track < 0 || static_cast<std::size_t>(Track) >= FTracks.size())
        return;
    std::uint8_t& flags = FTracks[static_cast<std::size_t>(Track)];
    if (((flags & Flag) != 0) == Set)
        return;
    flags = static_cast<std::uint8_t>(Set ? flags | Flag : flags & ~Flag);
    if (Flag == TrackSoloed)
        FSoloed += Set ? 1 : -1;
    for (int channel = 0; channel < 16; ++channel) {
        const auto status = static_cast<std::uint8_t>(Midi::NoteOff | channel);
        for (std::uint8_t pitch = 0; pitch < 128; ++pitch) {
            if (!TrackSilenced(FSoundingTrack[channel][pitch]))
                continue;
            for (std::uint8_t& count = FSounding[channel][pitch]; count > 0; --count)
                FSink.SendShort(TShortMessage(status, pitch, 0), NotDated);
        }
    }
}

void TMidiSequencer::TChannelRecord::Follow(const TShortMessage& Message)
{
    const int channel = Message.Status & 0x0F;
    switch (Message.Status & 0xF0) {
        case Midi::ControlChange:
            if (Message.Data1 == Midi::ChannelVolume)
                Volume[channel] = Message.Data2;
            else if (Message.Data1 == Midi::Sustain)
                Sustain[channel] = Message.Data2;
            else if (Message.Data1 == Midi::Sostenuto)
                Sostenuto[channel] = Message.Data2;
            else if (Message.Data1 == Midi::ResetAllControllers) {
                Sustain[channel] = Sostenuto[channel] = 0;
                Bend[channel] = CentreBend;
            }
            break;
        case Midi::PitchBend:
            Bend[channel] =
                static_cast<std::uint16_t>((Message.Data1 & 0x7F) | (Message.Data2 & 0x7F) << 7);
            break;
        default: break;
    }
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

void TMidiSequencer::Silence(std::int64_t DueNs)
{
    ReleaseNotes(DueNs);
    for (int channel = 0; channel < 16; ++channel) {
        if (FRecord.Sustain[channel] >= PedalDown)
            FSink.SendShort(Control(channel, Midi::Sustain, 0), DueNs);
        if (FRecord.Sostenuto[channel] >= PedalDown)
            FSink.SendShort(Control(channel, Midi::Sostenuto, 0), DueNs);
    }
}

void TMidiSequencer::RestorePedals()
{
    for (int channel = 0; channel < 16; ++channel) {
        if (FRecord.Sustain[channel] >= PedalDown)
            FSink.SendShort(Control(channel, Midi::Sustain, FRecord.Sustain[channel]), NotDated);
        if (FRecord.Sostenuto[channel] >= PedalDown)
            FSink.SendShort(Control(channel, Midi::Sostenuto, FRecord.Sostenuto[channel]),
                            NotDated);
    }
}

// Where a tick of the turn being sent lies in the cycle: from the segment it falls in (a tick
// before the turn's first, an end passed in an earlier cycle, counts back from that one).
std::int64_t TMidiSequencer::SongUnits(std::uint32_t Tick)
{
    std::size_t i = std::max(FDueSegment, FTurnSegment);
    while (i + 1 < FSegments.size() && FSegments[i + 1].Tick <= Tick)
        ++i;
    while (i > FTurnSegment && FSegments[i].Tick > Tick)
        --i;
    FDueSegment = i;
    const TTempoSegment& segment = FSegments[i];
    return segment.Units + (std::int64_t{Tick} - segment.Tick) * segment.Tempo;
}

// An event lies as far before the cycle's end as the song time between them.
std::int64_t TMidiSequencer::SongDueNs(std::uint32_t Tick)
{
    if (FSegments.empty())
        return std::max(FCycleNs, FSongStartNs);
    const auto late = static_cast<double>(FCycleUnits - SongUnits(Tick));
    const double lateMs = late / (static_cast<double>(FCycleRatio) * FSong->Division);
    const std::int64_t lateNs =
        std::llround(std::clamp(lateMs, 0.0, static_cast<double>(FCycleElapsed)) * 1e6);
    return std::max<std::int64_t>(FCycleNs - lateNs, FSongStartNs);
}

// The turn ends at EndTick: what falls due before it still goes out, and what the end's own tick
// sends but a note; no note is left sounding, the pedals and bend become the loop start's, and
// the time the cycle ran past the end plays on from the loop start at the tempi there, so turns
// keep their length (a loop shorter than that time turns in it whole, unheard).
void TMidiSequencer::LoopBack(std::uint32_t EndTick)
{
    SendDue(EndTick, true);
    SendEndTick(EndTick);
    const std::int64_t endUnits = SongUnits(EndTick);
    const std::int64_t dueNs = SongDueNs(EndTick);
    ReleaseNotes(dueNs);
    RestoreLoopStart(dueNs);
    Repeat();
    std::uint64_t over =
        static_cast<std::uint64_t>(std::max<std::int64_t>(FCycleUnits - endUnits, 0));
    ++FTurns;
    const std::uint64_t loopUnits =
        EndTick > FRepeatTime ? TickToTime(*FSong, EndTick) - TickToTime(*FSong, FRepeatTime) : 0;
    over = loopUnits > 0 ? over % loopUnits : 0;
    FRemainder = 0;
    FTurnSegment = FDueSegment = FSegments.size();
    CountUnits(over, FCycleUnits - static_cast<std::int64_t>(over));
}

void TMidiSequencer::SendEndTick(std::uint32_t Tick)
{
    for (; FLongPos != FSong->LongMessages.cend() && FLongPos->Time == Tick; ++FLongPos)
        SendSongLong(*FLongPos);
    for (; FShortPos != FSong->ShortMessages.cend() && FShortPos->Time == Tick; NextShort())
        if (!IsNoteOn(*FShortPos))
            SendSongMessage(*FShortPos, ShortTrack());
}

// The pedals and bends the song has at its loop start, sent where they differ.
void TMidiSequencer::RestoreLoopStart(std::int64_t DueNs)
{
    if (FLoopStateTick != FRepeatTime)
        FindLoopStartState();
    for (int channel = 0; channel < 16; ++channel) {
        if (FRecord.Sustain[channel] != FLoopRecord.Sustain[channel]) {
            FRecord.Sustain[channel] = FLoopRecord.Sustain[channel];
            FSink.SendShort(Control(channel, Midi::Sustain, FRecord.Sustain[channel]), DueNs);
        }
        if (FRecord.Sostenuto[channel] != FLoopRecord.Sostenuto[channel]) {
            FRecord.Sostenuto[channel] = FLoopRecord.Sostenuto[channel];
            FSink.SendShort(Control(channel, Midi::Sostenuto, FRecord.Sostenuto[channel]), DueNs);
        }
        if (FRecord.Bend[channel] != FLoopRecord.Bend[channel]) {
            FRecord.Bend[channel] = FLoopRecord.Bend[channel];
            FSink.SendShort(Bend(channel, FRecord.Bend[channel]), DueNs);
        }
    }
}

// Followed from the song's last device reset before the loop start, as the chase is.
void TMidiSequencer::FindLoopStartState()
{
    FLoopRecord.Clear();
    const auto reset = LastResetBefore(*FSong, FRepeatTime);
    const bool found = reset != FSong->LongMessages.cend();
    for (const TShortMessage& m : FSong->ShortMessages) {
        if (m.Time >= FRepeatTime)
            break;
        if (!found || m.Time >= reset->Time)
            FLoopRecord.Follow(m);
    }
    FLoopStateTick = FRepeatTime;
}

// Back to the loop start with the tempo in force there: the song's default where it set none.
void TMidiSequencer::Repeat()
{
    FMetaPos = FSong->MetaEvents.cbegin();
    FLongPos = FSong->LongMessages.cbegin();
    FirstShort();
    FPosition.store(FRepeatTime, std::memory_order_relaxed);
    FTempo.store(DefaultTempo, std::memory_order_relaxed);
    for (; FMetaPos != FSong->MetaEvents.cend() && FMetaPos->Time < FRepeatTime; ++FMetaPos)
        if (FMetaPos->Type == Midi::MetaTempo)
            FTempo.store(static_cast<std::uint32_t>(FMetaPos->Value), std::memory_order_relaxed);
    FNextTempo = FMetaPos;
    SkipBefore(FLongPos, FSong->LongMessages, FRepeatTime);
    while (FShortPos != FSong->ShortMessages.cend() && FShortPos->Time < FRepeatTime)
        NextShort();
    RestartCues(FRepeatTime);
}

// The song may have ended and gone: the cues take it up again only where it plays.
void TMidiSequencer::SetCues(bool On)
{
    FCuesPlaced = FCuesPlaced && FCues && On;
    FCues = On;
}

void TMidiSequencer::RestartCues(std::uint32_t Tick)
{
    FUnsent = Tick;
    FCuesPlaced = FCues;
    if (FCues)
        FCueWalker.Start(*FSong, Tick);
}

// Each cue is dated as a message of its tick would be, so it is heard with the notes there.
void TMidiSequencer::PassCues(std::uint32_t Tick, bool Before)
{
    if (FCues && !FCuesPlaced)
        RestartCues(FUnsent);
    FUnsent = std::max(FUnsent, Before || Tick == UINT32_MAX ? Tick : Tick + 1);
    if (!FCues)
        return;
    std::uint32_t tick = 0;
    while (FCueWalker.Next(Tick, !Before, FCue, tick))
        FSink.Cue(FCue, SongDueNs(tick));
}

void TMidiSequencer::SetFadeOut(std::int32_t FadeTime, bool VolumeSteps)
{
    // A length of 0 or less starts no fade; a negative one has no meaning as a duration.
    if (FadeTime <= 0 || FFadeTime.load(std::memory_order_acquire) != 0)
        return;
    // Counted from this fade's start: its first volume step goes out in the next cycle.
    FFadeCount = 0;
    FFadeVolume = 1.0f;
    FFadeStep = 1.0f / static_cast<float>(FadeTime);
    FFadeSteps.store(VolumeSteps, std::memory_order_release);
    FFadeTime.store(FadeTime, std::memory_order_release);
}

bool TMidiSequencer::FadeStep(std::uint32_t Elapsed)
{
    FFadeVolume -= static_cast<float>(Elapsed) * FFadeStep;
    if (FFadeSteps.load(std::memory_order_relaxed) && FFadeCount % 32 == 0 && FFadeVolume >= 0.0f) {
        for (int channel = 0; channel < 16; ++channel) {
            const auto value = static_cast<std::uint8_t>(FRecord.Volume[channel] * FFadeVolume);
            FSink.SendShort(Control(channel, Midi::ChannelVolume, value), CycleDueNs());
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
    return TimeToMs(*FSong, TickToTime(*FSong, Position()) + FRemainder);
}

void TMidiSequencer::Seek(std::uint32_t Milliseconds)
{
    TSongPoint point = TimeToTick(*FSong, std::uint64_t{Milliseconds} * 1000 * FSong->Division);
    FTurns = 0;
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
    FRemainder = point.Remainder;
    FindNextTempo();
    RestartCues(point.Tick);
    FSink.DropCues();
}

// Playing from the start with a loop, the first loop end met sends the song back: no later
// point is ever reached. Without one (or without Loop) the song's end is the furthest.
std::uint32_t TMidiSequencer::SeekEnd() const
{
    if (LoopsOn()) {
        for (const TMetaEvent& event : FSong->MetaEvents)
            if (LoopPointOf(event) == TLoopPoint::End)
                return std::min(event.Time, FSong->TotalTime);
    }
    return FSong->TotalTime;
}

// Everything before Tick has happened since the song's last device reset: its SysEx blocks go
// out again in order from that reset on, then the channel state in force; notes stay silent.
// Events at Tick itself are left to the next cycle.
void TMidiSequencer::ChaseTo(std::uint32_t Tick)
{
    FMetaPos = FSong->MetaEvents.cbegin();
    FirstShort();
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
    FNextTempo = FMetaPos;

    const auto last = LastResetBefore(*FSong, Tick);
    const bool reset = last != FSong->LongMessages.cend();
    const std::uint32_t resetTime = reset ? last->Time : 0;
    const auto from = reset ? last : FSong->LongMessages.cbegin();
    for (FLongPos = from; FLongPos != FSong->LongMessages.cend() && FLongPos->Time < Tick;
         ++FLongPos) {
        FTransposer.FollowLong(*FLongPos);
        FSink.SendLong(*FLongPos, NotDated);
    }

    TChannelChase chase;
    for (; FShortPos != FSong->ShortMessages.cend() && FShortPos->Time < Tick; NextShort()) {
        if (LoopPointOf(*FShortPos) == TLoopPoint::Start)
            FRepeatTime = std::max(FRepeatTime, FShortPos->Time);
        // Channel messages at the reset's own tick come after it, as the song plays them.
        if (reset && FShortPos->Time < resetTime)
            continue;
        chase.Apply(*FShortPos);
        FRecord.Follow(*FShortPos);
        FTransposer.Follow(*FShortPos);
    }
    for (const TShortMessage& message : chase.Messages())
        FSink.SendShort(message, NotDated);
}

}  // namespace VantrelMidiSystem
