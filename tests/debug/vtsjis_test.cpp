/*
 * Checks ToShiftJIS, which converts UTF-8 to Shift-JIS and writes one question mark for each
 * character with no Shift-JIS form and for each malformed sequence, whether stray, cut or four
 * bytes long. It also checks DecodeShiftJIS, which gives a result only when the whole input is
 * valid Shift-JIS, and that a trace line with bad text leaves the next line intact.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "debug_fixtures.h"
#include "library/debug/vtsjis.h"

using namespace Platform;

using VantrelSystem::ToShiftJIS;

namespace {

TEST(ShiftJIS, ConvertsAndReplacesEachBadCharacterWithOneQuestionMark)
{
    const struct {
        const char* Name;
        std::string In, Out;
    } cases[] = {
        {"ascii", "Created by 0.80\n", "Created by 0.80\n"},
        {"full width", "ＹＥＳ：", "\x82\x78\x82\x64\x82\x72\x81\x46"},
        {"kana and kanji", "ばんと製作", "\x82\xce\x82\xf1\x82\xc6\x90\xbb\x8d\xec"},
        {"no Shift-JIS form", "aéb", "a?b"},
        {"four-byte character", "x\xF0\x9F\x8E\xB5y", "x?y"},
        {"stray byte", "\xFF\xFE", "??"},
        {"cut sequence before ascii",
         "\xE3\x81"
         "A",
         "?A"},
        {"cut sequence at the end", "エ\xE3\x81", "\x83\x47?"},
        {"bad then good", "é後", "?\x8c\xe3"},
    };
    // The two cut-sequence cases show that a cut sequence costs one question mark, and that the
    // ASCII byte after it is still read as itself.
    for (const auto& c : cases)
        EXPECT_EQ(ToShiftJIS(c.In), c.Out) << c.Name;
}

TEST(ShiftJIS, ReadsBackOnlyValidShiftJIS)
{
    const struct {
        const char* Name;
        std::string In;
        // nullopt means the whole input was rejected, not just the bad byte.
        std::optional<std::string> Out;
    } cases[] = {
        {"ascii", "Verse 1", "Verse 1"},
        {"kana, kanji and half-width kana", "\x82\xb3\x82\xad\x82\xe7\x89\xd4\xb6", "さくら花ｶ"},
        {"NEC special characters", "\x87\x40", "①"},
        {"a cut double-byte character", "\x82\xa0\x82", std::nullopt},
        {"a byte with no character", "a\xfd", std::nullopt},
        {"a lead byte before ascii it cannot take", "\x82\x20", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VantrelSystem::DecodeShiftJIS(c.In), c.Out) << c.Name;
}

TEST(ShiftJIS, BadTraceTextDoesNotSpoilLaterLines)
{
    std::ostringstream out;
    {
        VantrelSystem::TVantrelProfiler profiler(&out);
        // Both bad characters become question marks and the line still ends with its line feed, so
        // the second line decodes whole.
        profiler.Trace("naïve \xFF");
        profiler.Trace("ファイル名：wav\\bgm.mid");
        const auto lines = DebugTest::Lines(DebugTest::FromShiftJIS(out.str()));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "na?ve ?");
        // The backslash in the path comes back unchanged after the round trip.
        EXPECT_EQ(lines[1], "ファイル名：wav\\bgm.mid");
    }
}

}  // namespace
