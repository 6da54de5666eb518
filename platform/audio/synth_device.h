// The embedded General MIDI synthesizer as a device of the MIDI port, and the soundfonts it tries.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/midiout.h"
#include "platform/audio/synth_settings.h"

namespace Platform {

class SynthEngine;

// The port's default device: every open gets a synthesizer of its own, made with the settings and
// mixed into the audio output as its own source, so ports never hear each other's resets,
// programs or controllers. FluidSynth's sample cache shares a soundfont's samples between the
// synthesizers of a process. Hosted: not mixed; the program pulls its frames (midiOutRender).
std::unique_ptr<MidiOutDevice> MakeSynthMidiDevice(const SynthSettings& settings, bool hosted);

// A synthesizer loaded from the first candidate soundfont that loads; null when none does, with
// the reason in *problem (as SynthProblem words it, but this load's own). Nothing renders it: the
// caller does.
std::unique_ptr<SynthEngine> LoadSynthEngine(std::string* problem = nullptr);
// The same with the settings' rate, effects, voices and interpolation; a soundfont they name (a
// path or bytes) is the only one tried.
std::unique_ptr<SynthEngine> LoadSynthEngine(const SynthSettings& settings,
                                             std::string* problem = nullptr);
// Why the last load found no soundfont, in English ("no soundfont found (tried ...)" or "cannot
// load soundfont: ..."); empty once one loads or the candidates change. The library writes
// nothing on standard error: the program says it where it wants.
std::string SynthProblem();

// The soundfonts the embedded synthesizer tries, first found first: the system's default General
// MIDI soundfont, then the Debian ones by name. An empty list restores these; takes effect at
// the next open.
std::vector<std::string> DefaultSoundFonts();
void SetSoundFontCandidates(std::vector<std::string> paths);
// The soundfonts the next load tries, in order.
std::vector<std::string> SoundFontCandidates();

}  // namespace Platform
