// Song position as bar:beat:tick, following the song's time-signature changes, and clock times.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/midi/vtmidi_data.h"

namespace VtPlay {

struct TimeSignature {
    std::uint32_t Tick = 0;
    std::uint32_t Numerator = 4;
    std::uint32_t DenominatorPower = 2;  // as stored: the beat is a 1/2^power note
    bool operator==(const TimeSignature&) const = default;
};

// Every time signature a loaded song holds, in its order.
std::vector<TimeSignature> SignaturesOf(const VantrelMidiSystem::TVantrelMidiDataInfo& song);

// The signature in force at a tick: 4/4 before the first one.
TimeSignature SignatureAt(std::uint32_t tick, const std::vector<TimeSignature>& signatures);

struct BarBeatTick {
    std::uint32_t Bar = 1;   // from 1
    std::uint32_t Beat = 1;  // from 1
    std::uint32_t Tick = 0;  // within the beat
    bool operator==(const BarBeatTick&) const = default;
};

// Bars and beats are counted in each signature's own measure; a change in the middle of a bar
// starts a new bar there, as a sequencer's bar ruler does.
BarBeatTick PositionAt(std::uint32_t tick, std::uint32_t division,
                       const std::vector<TimeSignature>& signatures);
std::string FormatPosition(const BarBeatTick& position);      // "12:3:045"
std::string FormatSignature(const TimeSignature& signature);  // "6/8"
std::string FormatClock(std::uint32_t milliseconds);          // "m:ss"

}  // namespace VtPlay
