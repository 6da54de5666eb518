// What a song's events say beyond the messages themselves: the moment each tick falls at,
// following the song's tempo map, and which events mark its loop points.
#pragma once
#include <cstdint>

#include "library/midi/vtmidi_data.h"

namespace VantrelMidiSystem {

// The microseconds per quarter note a tempo plays at. A set-tempo below 1000 us (60 000 beats a
// minute, far beyond music) plays as 1000 us, so that no tempo stops time or floods a cycle.
constexpr std::uint32_t FastestTempo = 1000;
std::uint32_t PlayedTempo(std::uint32_t Tempo);

// Song time is counted in microseconds x Division, so that whole ticks convert without rounding
// at any tempo: a tick lasts exactly PlayedTempo units.
std::uint64_t TickToTime(const TVantrelMidiDataInfo& Data, std::uint32_t Tick);

// Song time in whole milliseconds, rounded (saturating).
std::uint32_t TimeToMs(const TVantrelMidiDataInfo& Data, std::uint64_t Time);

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
