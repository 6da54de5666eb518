// General MIDI instrument names by program, and the GS drum kit names for channel 10.
#pragma once
#include <cstdint>
#include <string>

namespace VtPlay {

constexpr int DrumChannel = 9;  // channel 10, counted from 0

// "Acoustic Grand Piano" for program 0 ... "Gunshot" for 127.
const char* InstrumentName(std::uint8_t program);
// The GS kit at or below the program: Standard (0), Room (8), Power (16), Electronic (24),
// TR-808 (25), Jazz (32), Brush (40), Orchestra (48), SFX (56).
const char* DrumKitName(std::uint8_t program);
// What a channel plays: the instrument, or on channel 10 the kit with "kit" after it.
std::string ProgramName(int channel, std::uint8_t program);

}  // namespace VtPlay
