// Walking a song's cues: its text events, and its beats and bars counted across signatures.
#include "library/midi/vtmidi_cue_walk.h"

#include <algorithm>

#include "library/midi/vtmidi_song_map.h"
#include "platform/audio/midi_bytes.h"

namespace VantrelMidiSystem {

namespace {
constexpr std::uint32_t DefaultTempo = 500000;
// A song without a signature at its start counts 4/4 there.
constexpr TTimeSignature CommonTime{0, 4, 2, 24};
// A beat lasts Division x 4 >> the signature's power of two; one of less than a tick lasts a
// tick, and a power past this one (no note value is that short) would shift past the number.
constexpr std::uint32_t DeepestPower = 24;
}  // namespace

void TSongClock::Start(const TVantrelMidiDataInfo& Song)
{
    FSong = &Song;
    FNext = Song.MetaEvents.cbegin();
    FFrom = 0;
    FTime = 0;
    FTempo = DefaultTempo;
}

// As TickToTime: a tempo change counts from the tick after its own.
std::uint32_t TSongClock::Ms(std::uint32_t Tick)
{
    if (Tick < FFrom)
        Start(*FSong);
    for (; FNext != FSong->MetaEvents.cend() && FNext->Time < Tick; ++FNext) {
        if (FNext->Type != Platform::MidiBytes::MetaTempo)
            continue;
        FTime += std::uint64_t{FNext->Time - FFrom} * FTempo;
        FFrom = FNext->Time;
        FTempo = PlayedTempo(static_cast<std::uint32_t>(FNext->Value));
    }
    return TimeToMs(*FSong, FTime + std::uint64_t{Tick - FFrom} * FTempo);
}

void TCueWalker::Start(const TVantrelMidiDataInfo& Song, std::uint32_t Tick)
{
    FSong = &Song;
    ReadSignatures();
    FClock.Start(Song);
    const TTimedTextList* lists[] = {&Song.Markers, &Song.CuePoints, &Song.Lyrics,
                                     &Song.TimedTexts};
    for (std::size_t kind = 0; kind < 4; ++kind) {
        FTexts[kind] = lists[kind];
        const auto first = std::lower_bound(
            lists[kind]->begin(), lists[kind]->end(), Tick,
            [](const TTimedText& text, std::uint32_t tick) { return text.Time < tick; });
        FTextAt[kind] = static_cast<std::size_t>(first - lists[kind]->begin());
    }
    PlaceBeat(Tick);
}

// A signature starts a bar: one that comes in the middle of a bar ends that bar short.
void TCueWalker::ReadSignatures()
{
    FSignatures.clear();
    const std::vector<TTimeSignature>& given = FSong->TimeSignatures;
    const bool common = given.empty() || given.front().Time > 0;
    for (std::size_t i = common ? 0 : 1; i <= given.size(); ++i) {
        const TTimeSignature& s = i == 0 ? CommonTime : given[i - 1];
        const std::uint32_t power = std::min(s.Denominator, DeepestPower);
        const std::uint64_t beatTicks =
            std::max<std::uint64_t>((std::uint64_t{FSong->Division} * 4) >> power, 1);
        const std::uint32_t numerator = std::max<std::uint32_t>(s.Numerator, 1);
        std::uint64_t firstBar = 1;
        if (!FSignatures.empty()) {
            const TSignature& before = FSignatures.back();
            const std::uint64_t barTicks = before.BeatTicks * before.Numerator;
            firstBar = before.FirstBar + (s.Time - before.Tick + barTicks - 1) / barTicks;
        }
        FSignatures.push_back({s.Time, numerator, beatTicks, firstBar});
    }
}

void TCueWalker::PlaceBeat(std::uint32_t Tick)
{
    const auto after =
        std::upper_bound(FSignatures.begin(), FSignatures.end(), Tick,
                         [](std::uint32_t tick, const TSignature& s) { return tick < s.Tick; });
    const std::size_t at = static_cast<std::size_t>(after - FSignatures.begin()) - 1;
    const TSignature& s = FSignatures[at];
    SetBeat(at, (Tick - s.Tick + s.BeatTicks - 1) / s.BeatTicks);
}

// A beat that would fall at or past the next signature's start gives way to that signature's
// first beat.
void TCueWalker::SetBeat(std::size_t Signature, std::uint64_t Index)
{
    for (;;) {
        const TSignature& s = FSignatures[Signature];
        FSignature = Signature;
        FBeatIndex = Index;
        FBeatTick = s.Tick + Index * s.BeatTicks;
        FBarSent = false;
        if (Signature + 1 == FSignatures.size() || FBeatTick < FSignatures[Signature + 1].Tick)
            return;
        ++Signature;
        Index = 0;
    }
}

int TCueWalker::NextTextKind() const
{
    int kind = -1;
    for (int k = 0; k < 4; ++k) {
        const std::size_t at = FTextAt[k];
        if (at < FTexts[k]->size() &&
            (kind < 0 || (*FTexts[k])[at].Time < (*FTexts[kind])[FTextAt[kind]].Time))
            kind = k;
    }
    return kind;
}

bool TCueWalker::Next(std::uint32_t End, bool Through, TVantrelMidiCue& Cue, std::uint32_t& Tick)
{
    const auto due = [End, Through](std::uint64_t tick) {
        return Through ? tick <= End : tick < End;
    };
    const int kind = NextTextKind();
    const std::uint64_t textTick = kind < 0 ? UINT64_MAX : (*FTexts[kind])[FTextAt[kind]].Time;
    if (FBeatTick < FSong->TotalTime && FBeatTick <= textTick) {
        if (!due(FBeatTick))
            return false;
        const TSignature& s = FSignatures[FSignature];
        const bool bar = FBeatIndex % s.Numerator == 0 && !FBarSent;
        Tick = static_cast<std::uint32_t>(FBeatTick);
        Cue.Kind = bar ? ckBar : ckBeat;
        Cue.Text.clear();
        Cue.Time = FClock.Ms(Tick);
        Cue.Bar = static_cast<std::uint32_t>(s.FirstBar + FBeatIndex / s.Numerator);
        Cue.Beat = static_cast<std::uint32_t>(FBeatIndex % s.Numerator + 1);
        if (bar)
            FBarSent = true;
        else
            SetBeat(FSignature, FBeatIndex + 1);
        return true;
    }
    if (kind < 0 || !due(textTick))
        return false;
    const TTimedText& text = (*FTexts[kind])[FTextAt[kind]++];
    Tick = text.Time;
    Cue.Kind = static_cast<TVantrelMidiCueKind>(kind);
    Cue.Text.assign(text.Text);
    Cue.Time = FClock.Ms(Tick);
    Cue.Bar = Cue.Beat = 0;
    return true;
}

}  // namespace VantrelMidiSystem
