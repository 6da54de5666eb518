// The cues a song passes as it plays, walked in tick order from any tick: its marker, cue point,
// lyric and text events, and the bars and beats of its time signatures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/midi/vtmidi_data.h"
#include "library/midi/vtmidi_song_info.h"

namespace VantrelMidiSystem {

// A tick's song time in ms on the tempo map, walked on from the tick asked last (from the start
// again for an earlier one): a run of rising ticks costs one pass over the song's meta events.
class TSongClock {
public:
    void Start(const TVantrelMidiDataInfo& Song);
    std::uint32_t Ms(std::uint32_t Tick);

private:
    const TVantrelMidiDataInfo* FSong = nullptr;
    TMetaEventList::const_iterator FNext;  // the first event not yet counted
    std::uint32_t FFrom = 0;               // the last tempo change counted
    std::uint64_t FTime = 0;               // at FFrom, in us x Division
    std::uint32_t FTempo = 0;
};

class TCueWalker {
public:
    // The first cue at or after Tick comes next.
    void Start(const TVantrelMidiDataInfo& Song, std::uint32_t Tick);
    // The next cue, if it lies before End (or at End, Through): written over Cue (whose text
    // keeps its room), its tick into Tick. Beats come before the texts of their tick, and only
    // before the song's end: a beat there would start a bar never played.
    bool Next(std::uint32_t End, bool Through, TVantrelMidiCue& Cue, std::uint32_t& Tick);

private:
    struct TSignature {
        std::uint32_t Tick;
        std::uint32_t Numerator;
        std::uint64_t BeatTicks;
        std::uint64_t FirstBar;  // the bar number it starts with
    };
    void ReadSignatures();
    void PlaceBeat(std::uint32_t Tick);  // on the first beat at or after Tick
    void SetBeat(std::size_t Signature, std::uint64_t Index);
    int NextTextKind() const;  // the list holding the earliest text left; -1 when none

    const TVantrelMidiDataInfo* FSong = nullptr;
    TSongClock FClock;
    std::vector<TSignature> FSignatures;
    std::size_t FSignature = 0;    // in force at the next beat
    std::uint64_t FBeatIndex = 0;  // the next beat, counted from its signature's start
    std::uint64_t FBeatTick = 0;
    bool FBarSent = false;  // the next beat's bar cue went out already
    // Markers, cue points, lyrics and texts, in the order of their kinds.
    const TTimedTextList* FTexts[4] = {};
    std::size_t FTextAt[4] = {};
};

}  // namespace VantrelMidiSystem
