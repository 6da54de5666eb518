// vtplay's command line: what to play or render, and how.
#pragma once
#include <string>
#include <vector>

namespace VtPlay {

constexpr int DefaultFadeMs = 3000;
constexpr int MaxFadeMs = 600000;

struct Options {
    std::vector<std::string> Files;  // "-" is standard input
    bool Loop = false;
    int FadeMs = DefaultFadeMs;
    std::string SoundFont;  // empty: the platform's default list
    std::string RenderTo;   // a WAV file ("-": standard output): render instead of playing
    bool Help = false;
    bool Version = false;
    std::string Error;  // set when the command line is wrong
};

Options ParseOptions(int argc, const char* const* argv);
// The short usage printed by --help; the man page says the rest.
std::string UsageText();
// The line printed by --version: vtplay's and the library's versions.
std::string VersionText();

}  // namespace VtPlay
