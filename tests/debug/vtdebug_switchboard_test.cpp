/*
 * Checks TVantrelDebug::SetDebug. A name opens the diagnostics file with the debug and profile
 * switches as given, and a null name closes it. The file holds a banner, the processor report, the
 * trace section and the profiling results, with three line feeds closing the report and trace
 * sections. The switches and the profiler are global, so each test sets them through
 * DiagnosticsSession or puts them back itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "debug_fixtures.h"
#include "library/debug/vtsjis.h"
#include "library/support/vterrors.h"

using namespace Platform;

using namespace VantrelSystem;
using DebugTest::Banner;
using DebugTest::DiagnosticsSession;
using DebugTest::LeapingClock;
using DebugTest::ReadFile;
using DebugTest::Report;
using DebugTest::ResultsHead;
using DebugTest::ScriptedCycles;
using DebugTest::TraceHeader;
using VantrelDebugSystem::TVantrelDebug;

namespace {

TEST(Switchboard, NullNameWhileOffLeavesEverythingOff)
{
    // With nothing open, a null name opens nothing, and the true switches passed with it are not
    // kept.
    TVantrelDebug::SetDebug(nullptr, true, true);
    EXPECT_FALSE(TVantrelDebug::GetDebug());
    EXPECT_FALSE(TVantrelDebug::GetProfile());
    EXPECT_EQ(TVantrelDebug::GetProfiler(), nullptr);
}

TEST(Switchboard, SwitchesAreSetAsAskedInEveryCombination)
{
    for (bool debug : {false, true})
        for (bool profile : {false, true}) {
            DiagnosticsSession session(debug, profile);
            EXPECT_EQ(TVantrelDebug::GetDebug(), debug);
            EXPECT_EQ(TVantrelDebug::GetProfile(), profile);
            // A profiler exists whenever a file is open, even with both switches off.
            EXPECT_NE(TVantrelDebug::GetProfiler(), nullptr);
            session.Close();
            EXPECT_FALSE(TVantrelDebug::GetDebug() || TVantrelDebug::GetProfile());
            EXPECT_EQ(TVantrelDebug::GetProfiler(), nullptr);
        }
}

TEST(Switchboard, FileHoldsBannerReportTracesAndResultsInOrder)
{
    // Report builds the expected report from the same two readings the session's report will take.
    const std::string report = Report(1000, 1000 + 598'469'120);
    std::string file;
    {
        // The first two readings go to the processor report and the last two to the one guarded
        // scope, 5100 - 5000 = 100 cycles.
        ScriptedCycles cycles{1000, 1000 + 598'469'120, 5000, 5100};
        DiagnosticsSession session(true, true);
        VantrelGuard("TVantrelMidi::Init", [] { VantrelTrace("初期化"); });
        file = session.Close();
    }
    EXPECT_NE(report.find(ToShiftJIS("：2992.3MHz\n")), std::string::npos);
    // Banner, report, trace header and the one trace line, each section closed by three line
    // feeds, then the results head and the single row.
    EXPECT_EQ(file, Banner + report + "\n\n\n" + TraceHeader + ToShiftJIS("初期化\n") + "\n\n\n" +
                        ResultsHead +
                        "         1                 100            100 TVantrelMidi::Init\n");
    for (const auto& line : DebugTest::Lines(file))
        if (line.starts_with("//")) {
            // Every framed line beginning with "//" is 77 bytes in Shift-JIS.
            EXPECT_EQ(line.size(), 77u) << DebugTest::FromShiftJIS(line);
        }
}

TEST(Switchboard, BothSwitchesOffStillWritesTheFramesButNoTraceOrRows)
{
    const std::string report = Report(0, 0);
    std::string file;
    {
        ScriptedCycles cycles{0, 0};
        DiagnosticsSession session(false, false);
        // With both switches off the failed scope leaves neither a trace line nor a row, but every
        // section frame is still written.
        EXPECT_THROW(VantrelGuard("T::Op", [] { throw EVtMidi(VtErrorText::NotInitialized); }),
                     EVtMidi);
        file = session.Close();
    }
    EXPECT_EQ(file, Banner + report + "\n\n\n" + TraceHeader + "\n\n\n" + ResultsHead);
}

TEST(Switchboard, ReopeningOneNameKeepsOnlyTheSecondOutput)
{
    DiagnosticsSession session(true, true, "reopen");
    VantrelGuard("T::First", [] { VantrelTrace("一回目"); });
    // Opening the same name again while it is open drops the first output, including the T::First
    // row it would have printed on closing.
    TVantrelDebug::SetDebug(session.Path.c_str(), true, false);
    VantrelTrace("二回目");
    const std::string text = DebugTest::FromShiftJIS(session.Close());
    EXPECT_EQ(text.find("一回目"), std::string::npos);
    EXPECT_EQ(text.find("T::First"), std::string::npos);
    EXPECT_NE(text.find("二回目"), std::string::npos);
    // The banner appears once, so its first and last positions agree.
    EXPECT_EQ(text.find("Vantrel Game Library"), text.rfind("Vantrel Game Library"));
}

TEST(Switchboard, UncreatableFileLosesWritesSilentlyWithSwitchesSet)
{
    // The folder does not exist, so the file cannot be created.
    const std::string path = ::testing::TempDir() + "no-such-folder/diagnostics.txt";
    {
        LeapingClock clock;
        // SetDebug does not throw here and still sets both switches.
        TVantrelDebug::SetDebug(path.c_str(), true, true);
    }
    EXPECT_TRUE(TVantrelDebug::GetDebug());
    EXPECT_TRUE(TVantrelDebug::GetProfile());
    EXPECT_THROW(VantrelGuard("T::Op", [] { throw EVtMidi(VtErrorText::NotInitialized); }),
                 EVtMidi);
    TVantrelDebug::SetDebug(nullptr, false, false);
    // Closing leaves no file behind.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(Switchboard, ProgramEndClosesTheOutputWithItsResults)
{
    // The process id keeps parallel runs from sharing one file.
    const std::string path = ::testing::TempDir() + "at-exit-" + std::to_string(getpid()) + ".txt";
    // The child sets diagnostics up and calls std::exit without closing them; the parent then
    // finds the results, and the T::AtExit row, written at program end.
    EXPECT_EXIT(
        {
            LeapingClock clock;
            TVantrelDebug::SetDebug(path.c_str(), true, true);
            VantrelGuard("T::AtExit", [] {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = DebugTest::FromShiftJIS(ReadFile(path));
    EXPECT_NE(text.find("プロファイリング結果出力"), std::string::npos);
    EXPECT_NE(text.find(" T::AtExit\n"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
