// vtplay's command line: every option, its errors, and the files in their order.
#include <gtest/gtest.h>

#include "tools/vtplay/options.h"

namespace {

struct OptionCase {
    std::vector<const char*> Args;
    std::vector<std::string> Files;
    bool Loop;
    int FadeMs;
    std::string SoundFont;
    std::string RenderTo;
    std::string Error;
};

TEST(VtPlayOptions, ParsesTheCommandLine)
{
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
        std::vector<const char*> argv = {"vtplay"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::string line;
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
        EXPECT_FALSE(o.Help);
    }
}

TEST(VtPlayOptions, HelpNeedsNoFile)
{
    const char* argv[] = {"vtplay", "--help"};
    const auto o = VtPlay::ParseOptions(2, argv);
    EXPECT_TRUE(o.Help);
    EXPECT_EQ(o.Error, "");
}

}  // namespace
