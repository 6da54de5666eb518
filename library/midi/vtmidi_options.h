/// @file
/// How a TVantrelMidi (or an offline render) sets up its synthesizer: the soundfont, the sample
/// rate, whether it opens an audio device of its own, and what it spends on effects and voices.
#pragma once
#include <cstddef>
#include <string>

namespace VantrelMidiSystem {

/// The synthesizer's interpolation between soundfont samples: cheaper is rougher.
enum TVantrelMidiInterpolation : int {
    miNone = 0,     ///< nearest sample
    miLinear = 1,   ///< straight lines
    miCubic = 4,    ///< third order (the default)
    miSeventh = 7,  ///< seventh order, the smoothest and dearest
};

/// Options of TVantrelMidi::Init(const TVantrelMidiOptions&) and of the offline renders; each
/// component has its own, nothing is shared by the process.
struct TVantrelMidiOptions {
    /// The soundfont (.sf2) to load. Empty, and no SoundFontData: the system's General MIDI
    /// soundfont, searched where Debian installs one.
    std::string SoundFont;
    /// A whole soundfont file in memory, taken before SoundFont when not null. It is copied at
    /// Init: the caller may free it afterwards.
    const void* SoundFontData = nullptr;
    std::size_t SoundFontSize = 0;  ///< bytes at SoundFontData
    /// Frames per second, 22 050 to 96 000; the component renders at this rate, hosted or not
    /// (mixed into the audio output, it is converted to the output's rate).
    int SampleRate = 44100;
    /// Opens no audio device: the program pulls the music with TVantrelMidi::Render from its own
    /// audio thread, and SDL is never touched.
    bool Hosted = false;
    bool Effects = true;  ///< the reverb and chorus units; off saves CPU
    int Polyphony = 256;  ///< voices that may sound at once, 1 to 4096
    TVantrelMidiInterpolation Interpolation = miCubic;  ///< see TVantrelMidiInterpolation
};

}  // namespace VantrelMidiSystem
