/*
 * Turns argv into an Options value and stops at the first error, leaving it as text in Error for
 * the caller to print. Bare words, a lone "-" and everything after "--" are files. Options that
 * take a value accept "--opt VALUE" or "--opt=VALUE". File-count checks run only after parsing
 * succeeded and when neither help nor version was asked. SynthOptions, UsageText and VersionText
 * then serve the synthesizer, --help and --version.
 */
#include "tools/vtplay/options.h"

#include <cstdlib>

namespace VtPlay {

namespace {
// The value of an option that takes one: "--opt VALUE" or "--opt=VALUE".
bool TakeValue(const std::string& arg, const std::string& name, int& i, int argc,
               const char* const* argv, std::string& value, std::string& error)
{
    // Prefix match on "name=": "--fade=500" with name "--fade" gives value "500", while "--faded"
    // matches neither form.
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    // Returning false lets the caller try the next option name.
    if (arg != name)
        return false;
    // Returns true with Error set, so the caller stops instead of reporting an unknown option.
    if (i + 1 >= argc) {
        error = name + " needs a value";
        return true;
    }
    // Advances the caller's index past the value and takes it even if it starts with a dash, so
    // "--render -" names standard output.
    value = argv[++i];
    return true;
}

// A whole number from low to high into value; false leaves value as it was.
bool ParseNumber(const std::string& text, long low, long high, int& value)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text and trailing characters, so "12x" fails at the x; strtol's leading blanks
    // and sign are accepted.
    if (text.empty() || *end != '\0' || n < low || n > high)
        return false;
    value = static_cast<int>(n);
    return true;
}

void CheckFiles(Options& o)
{
    // Counts "-" entries, since each bool adds 0 or 1.
    int stdinCount = 0;
    for (const std::string& f : o.Files)
        stdinCount += f == "-";
    // Only the first broken rule is reported, in this order.
    if (o.Files.empty())
        o.Error = "no MIDI file given";
    else if (stdinCount > 1)
        o.Error = "standard input ('-') can be read only once";
    else if (!o.RenderTo.empty() && o.Files.size() > 1)
        o.Error = "--render takes one MIDI file";
}
}  // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options o;
    bool onlyFiles = false;
    // The loop ends at the first error, so later arguments are never looked at.
    for (int i = 1; i < argc && o.Error.empty(); ++i) {
        const std::string a = argv[i];
        std::string value;
        // A lone "-" and an empty argument are files, not options.
        if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
            o.Files.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--version") {
            o.Version = true;
        } else if (a == "--loop") {
            o.Loop = true;
        } else if (a == "--no-effects") {
            o.Effects = false;
        } else if (TakeValue(a, "--loop-count", i, argc, argv, value, o.Error)) {
            // --loop-count turns on --loop even when its value then fails.
            o.Loop = true;
            // A missing value has already set Error, so the number is parsed only when TakeValue
            // found one.
            if (o.Error.empty() && !ParseNumber(value, 0, MaxLoopCount, o.LoopCount))
                o.Error = "--loop-count takes a count from 0 to " + std::to_string(MaxLoopCount) +
                          ", not '" + value + "'";
        } else if (TakeValue(a, "--fade", i, argc, argv, value, o.Error)) {
            if (o.Error.empty() && !ParseNumber(value, 1, MaxFadeMs, o.FadeMs))
                o.Error = "--fade takes milliseconds from 1 to " + std::to_string(MaxFadeMs) +
                          ", not '" + value + "'";
        } else if (TakeValue(a, "--rate", i, argc, argv, value, o.Error)) {
            if (o.Error.empty() && !ParseNumber(value, MinRate, MaxRate, o.Rate))
                o.Error = "--rate takes a sample rate in Hz from " + std::to_string(MinRate) +
                          " to " + std::to_string(MaxRate) + ", not '" + value + "'";
        } else if (TakeValue(a, "--soundfont", i, argc, argv, value, o.Error)) {
            // Not checked here; main tests that the file is readable before the synthesizer
            // starts.
            o.SoundFont = value;
        } else if (TakeValue(a, "--render", i, argc, argv, value, o.Error)) {
            o.RenderTo = value;
        } else {
            o.Error = "unknown option '" + a + "'";
        }
    }
    // Help and version skip the file checks, so "vtplay --help" needs no file.
    if (o.Error.empty() && !o.Help && !o.Version)
        CheckFiles(o);
    return o;
}

VantrelMidiSystem::TVantrelMidiOptions SynthOptions(const Options& options)
{
    // Only the soundfont, sample rate and effects carry over; loop, fade and render settings stay
    // with vtplay.
    VantrelMidiSystem::TVantrelMidiOptions synth;
    synth.SoundFont = options.SoundFont;
    synth.SampleRate = options.Rate;
    synth.Effects = options.Effects;
    return synth;
}

std::string UsageText()
{
    return "usage: vtplay [--loop | --loop-count N] [--fade MS] [--rate HZ] [--no-effects]\n"
           "              [--soundfont FILE.sf2] FILE...\n"
           "       vtplay --render OUT.wav [the same options] FILE\n"
           "\n"
           "Plays Standard MIDI Files in turn ('-' reads one from standard input). A file that\n"
           "cannot be read or is larger than 16 MiB is said on one line and skipped.\n"
           "  --loop            repeat: the one file from its loop point, or the whole list\n"
           "  --loop-count N    as --loop, but N plays of the loop (or list) in all, then on\n"
           "                    to the end; 0 loops for ever\n"
           "  --fade MS         fade-out length for the f key and --render --loop (3000)\n"
           "  --rate HZ         the synthesizer's sample rate, 22050 to 96000 (44100); a\n"
           "                    render is written at it\n"
           "  --no-effects      no reverb or chorus, for a dry sound or a slow machine\n"
           "  --soundfont FILE  the General MIDI soundfont of the embedded synthesizer\n"
           "  --render OUT.wav  write the song to a WAV file instead of playing it;\n"
           "                    '-' writes it to standard output (sizes 0xFFFFFFFF on a pipe)\n"
           "  --version         show the version\n"
           "  --help            show this text\n"
           "\n"
           "Keys: Space pause, Left/Right seek 5 s, Up/Down tempo by 0.05 (0.25 above x2),\n"
           "1 tempo x1.00, +/- volume by 10 %, T/t transpose a semitone up/down,\n"
           "m+0-f mute channel, o+0-f solo channel, k+0-f solo track, u unmute all,\n"
           "b previous file, n next file, f fade, s stop, p play from the start, q or Esc quit,\n"
           "Ctrl+Z stop for the shell (fg goes on). Ctrl+C quits; during --render it stops the\n"
           "render, keeps no partial file and exits with 130 (143 for SIGTERM).\n"
           "See vtplay(1).\n";
}

std::string VersionText()
{
    // VTPLAY_VERSION must expand to a string literal, joined to its neighbours by adjacent-literal
    // concatenation.
    return "vtplay " VTPLAY_VERSION " (Vantrel Game Library 0.80)\n";
}

}  // namespace VtPlay
