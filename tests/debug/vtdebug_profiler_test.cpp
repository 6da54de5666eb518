/*
 * Checks TVantrelProfiler's table. Start and End pairs read the cycle counter, and End books the
 * elapsed cycles under the name's address. PrintOut, which the destructor also runs, writes the
 * fixed head and then one row per name with count, total and floored average in fixed columns, in
 * Shift-JIS. ScriptedCycles supplies the counter readings, and out.str("") just before a print or
 * a destruction leaves only the output that follows.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "debug_fixtures.h"
#include "library/debug/vtsjis.h"

using namespace Platform;

using namespace VantrelSystem;
using DebugTest::FromShiftJIS;
using DebugTest::Lines;
using DebugTest::ScriptedCycles;

namespace {

const std::vector<std::string> TableHead = {
    "// ==========================================================================",
    "// プロファイリング結果出力                                                  ",
    "//                                                Created by TVantrelProfiler",
    "//                                                      時間単位はCPUクロック",
    "// ==========================================================================",
    "",
    "回数       全実行時間          平均           関数名                         ",
};

// The rows printed after the table head, read back as UTF-8.
std::vector<std::string> Rows(const std::string& sjis)
{
    auto lines = Lines(FromShiftJIS(sjis));
    // Drops the seven head lines; min keeps the iterator in range when the output is shorter than
    // the head.
    return {lines.begin() + std::min(lines.size(), TableHead.size()), lines.end()};
}

TEST(Profiler, WithoutMeasurementsPrintsTheHeadOnlyIn77ByteLines)
{
    std::ostringstream out;
    {
        TVantrelProfiler profiler(&out);
    }
    EXPECT_EQ(Lines(FromShiftJIS(out.str())), TableHead);
    for (const auto& line : Lines(out.str()))
        if (!line.empty()) {
            // Every nonblank head line is 77 bytes once converted, with each full-width character
            // taking two bytes.
            EXPECT_EQ(line.size(), 77u) << FromShiftJIS(line);
        }
}

TEST(Profiler, BooksCallsTotalsAndFlooredAveragesInFixedColumns)
{
    static const char Repeated[] = "TVantrelMidi::Play";
    ScriptedCycles cycles{0,   4,
                          10,  13,
                          20,  23,                             // three runs of 4 + 3 + 3 = 10
                          100, 5'000'000'000'000'000'000ull};  // an average wider than its field
    std::ostringstream out;
    {
        TVantrelProfiler profiler(&out);
        for (int i = 0; i < 3; ++i) {
            profiler.Start();
            profiler.End(Repeated);
        }
        static const char Wide[] = "Wide";
        profiler.Start();
        // The reading 5'000'000'000'000'000'000 minus 100 gives 4999999999999999900, which fits
        // the total's field but overflows the average's, so the two numbers run together with no
        // gap.
        profiler.End(Wide);
        // Drops what the profiler has written so far, so only PrintOut's rows are read.
        out.str("");
        profiler.PrintOut();
        auto rows = Rows(out.str());
        // Play's average is 10 / 3, floored to 3.
        std::vector<std::string> expected = {
            "         3                  10              3 TVantrelMidi::Play",
            "         1 49999999999999999004999999999999999900 Wide"};
        // Rows come out in order of the names' addresses, so the expected order follows where the
        // two arrays were placed.
        const bool wideFirst = std::less<const char*>()(Wide, Repeated);
        if (wideFirst)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(rows, expected);
        // The name starts under the title's last column, counted in Shift-JIS bytes.
        const auto raw = Lines(out.str());
        // Offset 46 is the column widths 10 + 20 + 15 plus one separating space.
        EXPECT_EQ(raw[6].find(ToShiftJIS("関数名")), 46u);
        EXPECT_EQ(raw[wideFirst ? 8 : 7].find("TVantrelMidi"), 46u);
        // Cleared again so that what is left after the scope is the destructor's output alone.
        out.str("");
    }
    // Printing does not reset: destruction prints the same rows again.
    EXPECT_EQ(Rows(out.str()).size(), 2u);
}

TEST(Profiler, NestedScopesAreInclusiveAndPairByNesting)
{
    // The outer scope starts at 100 and the inner at 110; the inner ends first at 150 and the
    // outer at 200, so B gets 40 and A gets 100, B's time included.
    ScriptedCycles cycles{100, 110, 150, 200};
    std::ostringstream out;
    // Names in one array so their address order is known.
    static const char Names[2][2] = {"A", "B"};
    {
        TVantrelProfiler profiler(&out);
        {
            TVantrelFunctionProfile outer(&profiler, Names[0]);
            TVantrelFunctionProfile inner(&profiler, Names[1]);
        }
        out.str("");
    }
    EXPECT_EQ(Rows(out.str()),
              (std::vector<std::string>{"         1                 100            100 A",
                                        "         1                  40             40 B"}));
}

TEST(Profiler, EqualTextsAtDifferentAddressesAreSeparateRows)
{
    ScriptedCycles cycles{};
    // Both texts sit in one array, so Names[0] lies below Names[1] and its row comes first.
    static const char Names[2][5] = {"Same", "Same"};
    std::ostringstream out;
    {
        TVantrelProfiler profiler(&out);
        // With no scripted readings each span is 10, so Names[1] books 2 calls and 20 cycles and
        // Names[0] books 1 call and 10.
        for (const char* name : {Names[1], Names[0], Names[1]}) {
            profiler.Start();
            profiler.End(name);
        }
        out.str("");
    }
    EXPECT_EQ(Rows(out.str()),
              (std::vector<std::string>{"         1                  10             10 Same",
                                        "         2                  20             10 Same"}));
}

TEST(Profiler, NullProfilerScopeReadsNoCounter)
{
    ScriptedCycles cycles{};
    {
        // A scope given a null profiler does nothing, not even read the counter.
        TVantrelFunctionProfile scope(nullptr, "Nothing");
    }
    EXPECT_EQ(cycles.Reads, 0);
}

TEST(Profiler, TraceWritesTheTextUnchangedPlusOneLineFeed)
{
    std::ostringstream out;
    TVantrelProfiler profiler(&out);
    profiler.Trace("一行目\n二行目\n");
    profiler.Trace("");
    // Each call adds one line feed to the text as given, so the empty trace writes a bare line
    // feed.
    EXPECT_EQ(out.str(), ToShiftJIS("一行目\n二行目\n") + "\n" + "\n");
}

}  // namespace
