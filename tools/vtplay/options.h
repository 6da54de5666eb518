// vtplay's command line: what to play or render, and how.
#pragma once
#include <string>
#include <vector>

#include "library/midi/vtmidi_options.h"

namespace VtPlay {

constexpr int DefaultFadeMs = 3000;
constexpr int MaxFadeMs = 600000;
constexpr int DefaultRate = 44100;
constexpr int MinRate = 22050;
constexpr int MaxRate = 96000;
constexpr int MaxLoopCount = 1000000;

struct Options {
    std::vector<std::string> Files;  // "-" is standard input
    bool Loop = false;
    int LoopCount = 0;  // plays of the loop (or of the list) in all with Loop; 0: for ever
    int FadeMs = DefaultFadeMs;
    int Rate = DefaultRate;  // the synthesizer's frames per second, playing or rendering
    bool Effects = true;     // reverb and chorus
    std::string SoundFont;   // empty: the platform's default list
    std::string RenderTo;    // a WAV file ("-": standard output): render instead of playing
    bool Help = false;
    bool Version = false;
    std::string Error;  // set when the command line is wrong
};

Options ParseOptions(int argc, const char* const* argv);
// The synthesizer's settings the command line chose, for playing and for rendering alike.
VantrelMidiSystem::TVantrelMidiOptions SynthOptions(const Options& options);
// The short usage printed by --help; the man page says the rest.
std::string UsageText();
// The line printed by --version: vtplay's and the library's versions.
std::string VersionText();

}  // namespace VtPlay
