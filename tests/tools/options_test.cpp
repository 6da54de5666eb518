// vtplay's command line: every option, its errors, and the files in their order.
#include <gtest/gtest.h>

#include "tools/vtplay/options.h"

namespace {

// One command line and all that ParseOptions should leave from it. Files keep their order. Error
// stays empty only when the whole line is accepted.
struct OptionCase {
    std::vector<const char*> Args;
    std::vector<std::string> Files;
    bool Loop;
    int FadeMs;
    std::string SoundFont;
    std::string RenderTo;
    std::string Error;
};

// A refused line still reports what was parsed before the refusal. "a.mid --fade" keeps a.mid in
// Files, and "--render o.wav a.mid b.mid" keeps both files and the render path. "--fast a.mid"
// stops at the unknown option, so Files stays empty.
TEST(VtPlayOptions, ParsesTheCommandLine)
{
    // The defaults are no loop and a 3000 ms fade. A value may follow its option as the next
    // argument or after '='. "--" turns everything after it into files, and "-" (standard input)
    // may appear only once. The fade range runs from 1 to 600000. 0 and -5 fall outside it, and
    // "12x" shows that the whole value must be a number. After a refused fade, FadeMs stays 3000.
    const OptionCase cases[] = {
        {{"a.mid"}, {"a.mid"}, false, 3000, "", "", ""},
        {{"a.mid", "-", "b.mid"}, {"a.mid", "-", "b.mid"}, false, 3000, "", "", ""},
        {{"--loop", "a.mid", "--fade", "1500"}, {"a.mid"}, true, 1500, "", "", ""},
        {{"--fade=1", "a.mid"}, {"a.mid"}, false, 1, "", "", ""},
        {{"--soundfont", "gm.sf2", "a.mid"}, {"a.mid"}, false, 3000, "gm.sf2", "", ""},
        {{"--render", "out.wav", "--loop", "a.mid"}, {"a.mid"}, true, 3000, "", "out.wav", ""},
        {{"--render", "-", "a.mid"}, {"a.mid"}, false, 3000, "", "-", ""},
        {{"--", "--loop"}, {"--loop"}, false, 3000, "", "", ""},
        {{}, {}, false, 3000, "", "", "no MIDI file given"},
        {{"a.mid", "--fade"}, {"a.mid"}, false, 3000, "", "", "--fade needs a value"},
        {{"a.mid", "--fade", "0"},
         {"a.mid"},
         false,
         3000,
         "",
         "",
         "--fade takes milliseconds from 1 to 600000, not '0'"},
        {{"a.mid", "--fade", "-5"},
         {"a.mid"},
         false,
         3000,
         "",
         "",
         "--fade takes milliseconds from 1 to 600000, not '-5'"},
        {{"a.mid", "--fade", "12x"},
         {"a.mid"},
         false,
         3000,
         "",
         "",
         "--fade takes milliseconds from 1 to 600000, not '12x'"},
        {{"--soundfont"}, {}, false, 3000, "", "", "--soundfont needs a value"},
        {{"-", "-"}, {"-", "-"}, false, 3000, "", "", "standard input ('-') can be read only once"},
        {{"--render", "o.wav", "a.mid", "b.mid"},
         {"a.mid", "b.mid"},
         false,
         3000,
         "",
         "o.wav",
         "--render takes one MIDI file"},
        {{"--fast", "a.mid"}, {}, false, 3000, "", "", "unknown option '--fast'"},
    };
    for (const auto& c : cases) {
        // argv starts with the program name, as main receives it, so the case's own arguments
        // begin at index 1.
        std::vector<const char*> argv = {"vtplay"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::string line;
        // The trace rebuilds the command as it was typed, so a failing case can be told apart from
        // the others.
        for (const char* a : c.Args)
            line += std::string(a) + " ";
        SCOPED_TRACE("vtplay " + line);
        const auto o = VtPlay::ParseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.Files, c.Files);
        EXPECT_EQ(o.Loop, c.Loop);
        EXPECT_EQ(o.FadeMs, c.FadeMs);
        EXPECT_EQ(o.SoundFont, c.SoundFont);
        EXPECT_EQ(o.RenderTo, c.RenderTo);
        EXPECT_EQ(o.Error, c.Error);
        // No line here asks for help, so Help must stay off in every case.
        EXPECT_FALSE(o.Help);
    }
}

// The synthesizer's settings: the rate within its range, effects on unless turned off, and what
// Init and the render are given of them.
TEST(VtPlayOptions, ChoosesTheSynthesizersRateAndEffects)
{
    // The rate range is inclusive from 22050 to 96000. 22049 and 96001 sit just outside its two
    // ends. "48k", an empty value and a 20-digit number too large for an int are all refused, and
    // each is quoted back as typed. "--no-effects" takes no value, so "--no-effects=1" counts as
    // an unknown option.
    const struct {
        std::vector<const char*> Args;
        int Rate;
        bool Effects;
        std::string Error;
    } cases[] = {
        {{"a.mid"}, 44100, true, ""},
        {{"--rate", "48000", "a.mid"}, 48000, true, ""},
        {{"--rate=22050", "--no-effects", "a.mid"}, 22050, false, ""},
        {{"--render", "o.wav", "--rate", "96000", "a.mid"}, 96000, true, ""},
        {{"--no-effects", "--soundfont", "gm.sf2", "a.mid"}, 44100, false, ""},
        {{"--rate", "22049", "a.mid"},
         44100,
         true,
         "--rate takes a sample rate in Hz from 22050 to 96000, not '22049'"},
        {{"--rate", "96001", "a.mid"},
         44100,
         true,
         "--rate takes a sample rate in Hz from 22050 to 96000, not '96001'"},
        {{"--rate=48k", "a.mid"},
         44100,
         true,
         "--rate takes a sample rate in Hz from 22050 to 96000, not '48k'"},
        {{"--rate=", "a.mid"},
         44100,
         true,
         "--rate takes a sample rate in Hz from 22050 to 96000, not ''"},
        {{"--rate", "99999999999999999999", "a.mid"},
         44100,
         true,
         "--rate takes a sample rate in Hz from 22050 to 96000, not '99999999999999999999'"},
        {{"a.mid", "--rate"}, 44100, true, "--rate needs a value"},
        {{"--no-effects=1", "a.mid"}, 44100, true, "unknown option '--no-effects=1'"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"vtplay"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(testing::PrintToString(c.Args));
        // Rate keeps 44100 after each refused value, so the error path leaves the default in
        // place.
        const auto o = VtPlay::ParseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.Error, c.Error);
        EXPECT_EQ(o.Rate, c.Rate);
        EXPECT_EQ(o.Effects, c.Effects);
        // SynthOptions is built from the parsed options. The checks require the rate, the effects
        // flag and the soundfont to pass through unchanged, defaults included.
        const auto synth = VtPlay::SynthOptions(o);
        EXPECT_EQ(synth.SampleRate, c.Rate);
        EXPECT_EQ(synth.Effects, c.Effects);
        EXPECT_EQ(synth.SoundFont, o.SoundFont);
    }
}

// --loop-count loops as --loop does, with a count the component and the list walk both follow.
TEST(VtPlayOptions, LoopCountImpliesLoopAndRejectsBadCounts)
{
    // Loop turns true as soon as --loop-count appears, even when its value is refused or missing,
    // and LoopCount then stays 0. --loop on its own also leaves the count at 0. The accepted
    // counts run from 0 to 1000000.
    const struct {
        std::vector<const char*> Args;
        bool Loop;
        int LoopCount;
        std::string Error;
    } cases[] = {
        {{"a.mid"}, false, 0, ""},
        {{"--loop", "a.mid"}, true, 0, ""},
        {{"--loop-count", "3", "a.mid"}, true, 3, ""},
        {{"--loop-count=0", "a.mid"}, true, 0, ""},
        {{"--loop-count", "1000000", "a.mid", "b.mid"}, true, 1000000, ""},
        {{"--loop-count", "-1", "a.mid"},
         true,
         0,
         "--loop-count takes a count from 0 to 1000000, not '-1'"},
        {{"--loop-count=2x", "a.mid"},
         true,
         0,
         "--loop-count takes a count from 0 to 1000000, not '2x'"},
        {{"--loop-count", "99999999999999999999", "a.mid"},
         true,
         0,
         "--loop-count takes a count from 0 to 1000000, not '99999999999999999999'"},
        {{"a.mid", "--loop-count"}, true, 0, "--loop-count needs a value"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"vtplay"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const auto o = VtPlay::ParseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.Error, c.Error);
        EXPECT_EQ(o.Loop, c.Loop);
        EXPECT_EQ(o.LoopCount, c.LoopCount);
    }
}

// --help with no file gives no "no MIDI file given" error, unlike the empty command line in the
// cases above.
TEST(VtPlayOptions, HelpNeedsNoFile)
{
    const char* argv[] = {"vtplay", "--help"};
    const auto o = VtPlay::ParseOptions(2, argv);
    EXPECT_TRUE(o.Help);
    EXPECT_EQ(o.Error, "");
}

}  // namespace
