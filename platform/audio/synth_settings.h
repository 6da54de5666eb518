// The settings of one embedded synthesizer: its soundfont, rate, effects, voices and
// interpolation.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace Platform {

// What one synthesizer is made with. Neither a soundfont path nor bytes: the system's General
// MIDI soundfont (SoundFontCandidates, synth_device.h).
struct SynthSettings {
    std::string SoundFont;  // a .sf2 file
    // A whole .sf2 file in memory, taken before SoundFont; shared, so the caller's copy may go.
    std::shared_ptr<const std::vector<std::uint8_t>> SoundFontData;
    int SampleRate = AudioRate;
    bool Effects = true;  // reverb and chorus
    int Polyphony = 256;
    int Interpolation = 4;  // FluidSynth's interpolation order: 0, 1, 4 or 7
};

}  // namespace Platform
