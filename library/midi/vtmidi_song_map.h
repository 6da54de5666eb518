// What a song's events say beyond the messages themselves: the moment each tick falls at,
// following the song's tempo map, and which events mark its loop points.
#pragma once
#include <cstdint>

#include "library/midi/vtmidi_data.h"

namespace VantrelMidiSystem {

// Milliseconds per quarter note as the sequencer counts them: whole, and never 0.
std::uint32_t QuarterMs(std::uint32_t Tempo);

// Song time is counted in milliseconds x Division, so that whole ticks convert without rounding.
std::uint64_t TickToTime(const TVantrelMidiDataInfo& Data, std::uint32_t Tick);

// Song time in ms x Division x Scale, rounded to whole milliseconds (saturating).
std::uint32_t WholeMs(const TVantrelMidiDataInfo& Data, std::uint64_t Time, std::uint32_t Scale);

struct TSongPoint {
    std::uint32_t Tick;
    std::uint32_t Remainder;  // song time past Tick, less than one tick's worth
};
TSongPoint TimeToTick(const TVantrelMidiDataInfo& Data, std::uint64_t Time);

// Loop points in each convention the sequencer follows: markers "RepeatStart"/"RepeatEnd" and
// "loopStart"/"loopEnd", cue points "repeat"/"end" (texts whole, any case), controller 111 (start).
enum class TLoopPoint { None, Start, End };
TLoopPoint LoopPointOf(const TMetaEvent& Event);
TLoopPoint LoopPointOf(const TShortMessage& Message);

}  // namespace VantrelMidiSystem
