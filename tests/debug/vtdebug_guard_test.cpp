/*
 * Checks VantrelGuard, which runs a callable under a name. With diagnostics off it passes return
 * values, references and exceptions straight through without reading the cycle counter. With
 * tracing on, each guarded scope an exception leaves writes that exception's message to the trace
 * and the same object is rethrown. With profiling on, each scope is counted even when it fails.
 * DiagnosticsSession sets the switches for one test, and its Close or CloseAndReadTrace returns
 * what was written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "debug_fixtures.h"
#include "library/support/vterrors.h"

using namespace Platform;

using namespace VantrelSystem;
using DebugTest::DiagnosticsSession;
using DebugTest::ScriptedCycles;
using VantrelDebugSystem::TVantrelDebug;

namespace {

// Runs a guarded operation that raises what `raised` holds; returns what reached the caller.
std::exception_ptr RunGuarded(const char* name, const std::exception_ptr& raised)
{
    // Catching everything and returning current_exception lets a test compare the pointer with
    // what was raised, so it sees whether the same object came back.
    try {
        VantrelGuard(name, [&] { std::rethrow_exception(raised); });
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(Guard, WithDiagnosticsOffPassesResultsAndErrorsAndMeasuresNothing)
{
    ScriptedCycles cycles{};
    EXPECT_FALSE(TVantrelDebug::GetDebug());
    EXPECT_FALSE(TVantrelDebug::GetProfile());
    EXPECT_EQ(TVantrelDebug::GetProfiler(), nullptr);

    int counter = 0;
    // The callable's value comes back through the guard: the first call gives 1 * 2 = 2.
    EXPECT_EQ(VantrelGuard("T::Twice", [&] { return ++counter * 2; }), 2);
    // A callable returning int& must come back as that very reference, so the address matches
    // counter's.
    int& ref = VantrelGuard("T::Ref", [&]() -> int& { return counter; });
    EXPECT_EQ(&ref, &counter);
    auto raised = std::make_exception_ptr(EVtMidi(VtErrorText::NotInitialized));
    EXPECT_EQ(RunGuarded("T::Fail", raised), raised);
    // No reads means no profiling scope was opened while diagnostics were off.
    EXPECT_EQ(cycles.Reads, 0);
}

struct PassingCase {
    const char* Name;
    std::exception_ptr Raised;
    std::string Trace;
};

TEST(Guard, TracesFrameworkAndStandardErrorsOnceAndReraisesTheSameObject)
{
    // The int case has no message of either kind, so nothing is traced, yet it is still rethrown
    // unchanged.
    const PassingCase cases[] = {
        {"library error",
         std::make_exception_ptr(EVtMidi(AnsiString(VtErrorText::NoSuchData) + "01")),
         "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：01\n"},
        {"framework error", std::make_exception_ptr(Exception("読めません")), "読めません\n"},
        {"standard error", std::make_exception_ptr(std::runtime_error("out of range")),
         "out of range\n"},
        {"allocation", std::make_exception_ptr(std::bad_alloc()),
         std::string(std::bad_alloc().what()) + "\n"},
        {"neither kind", std::make_exception_ptr(42), ""},
    };
    for (const auto& c : cases) {
        // A fresh tracing-only session per case, so each trace holds only that case's lines.
        DiagnosticsSession session(true, false);
        EXPECT_EQ(RunGuarded("T::Op", c.Raised), c.Raised) << c.Name;
        EXPECT_EQ(session.CloseAndReadTrace(), c.Trace) << c.Name;
    }
}

// A loader operation called from a registry operation, both guarded.
void Load(bool fail)
{
    VantrelGuard("Loader::Load", [&] {
        if (fail)
            throw EVtMidi(AnsiString(VtErrorText::BadFileHeader) + "x.mid");
    });
}
void CreateData(bool fail)
{
    // The registry scope wraps the loader scope, so a failure in Load passes out through two
    // guards.
    VantrelGuard("Registry::CreateData", [&] { Load(fail); });
}

TEST(Guard, ErrorThroughNestedOperationsIsTracedByEachAndClosesEveryScope)
{
    const std::string message =
        "TVantrelMidi エラー\n\nファイルヘッダが不正です。\nファイル名：x.mid";
    DiagnosticsSession session(true, true);
    // A successful run adds one call to each name's count and traces nothing.
    CreateData(false);
    EXPECT_THROW(CreateData(true), EVtMidi);
    EXPECT_THROW(CreateData(true), EVtMidi);
    const std::string text = DebugTest::FromShiftJIS(session.Close());
    // Each failure is traced twice, by the loader's scope and again by the registry's as it passes
    // out, so two failures give four copies.
    const std::string traced = message + "\n" + message + "\n";
    // The four copies are followed by the three line feeds that close the trace section before the
    // results.
    EXPECT_NE(text.find(traced + traced + "\n\n\n"), std::string::npos) << text;
    const auto lines = DebugTest::Lines(text);
    int rows = 0;  // both names, three runs each: failed runs closed their scopes too
    for (const auto& line : lines)
        if (line.starts_with("         3 "))
            ++rows;
    EXPECT_EQ(rows, 2) << text;
}

TEST(Guard, ProfilingWithoutTracingWritesNoTraceLine)
{
    DiagnosticsSession session(false, true);
    // Profiling alone: neither the error nor the progress text below reaches the trace.
    EXPECT_THROW(CreateData(true), EVtMidi);
    VantrelTrace("進行");
    EXPECT_EQ(session.CloseAndReadTrace(), "");
}

TEST(Guard, ProgressTraceKeepsLineFeeds)
{
    DiagnosticsSession session(true, false);
    // The embedded line feed is kept as it is and one more ends the entry.
    VantrelTrace("一行目\n二行目");
    EXPECT_EQ(session.CloseAndReadTrace(), "一行目\n二行目\n");
}

}  // namespace
