// The embedded General MIDI synthesizer as a device of the MIDI port, and the soundfonts it tries.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/midiout.h"

namespace Platform {

// The port's default device; all of them share one engine, so the soundfont is read once.
std::unique_ptr<MidiOutDevice> MakeSynthMidiDevice();
// A synthesizer of its own, loaded anew at every open: nothing played before, by the process or
// by an earlier open, is left in its voices, effects or clock (for renders that must repeat).
std::unique_ptr<MidiOutDevice> MakeFreshSynthMidiDevice();

// The soundfonts the embedded synthesizer tries, first found first: the system's default General
// MIDI soundfont, then the Debian ones by name. An empty list restores these; takes effect at
// the next open while no port is open.
std::vector<std::string> DefaultSoundFonts();
void SetSoundFontCandidates(std::vector<std::string> paths);

}  // namespace Platform
