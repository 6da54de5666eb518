/*
 * Provides the installable cycle counter, a profiler that sums call counts and cycles per name,
 * and the process-wide switchboard that owns the diagnostics file. TVantrelFunctionProfile calls
 * Start when built and End when destroyed, so nested scopes pair up on the profiler's stack of
 * start counts. SetDebug closes any earlier output, opens the file, and gives a new profiler that
 * stream, then writes a banner, processor report and trace header. Close destroys the profiler
 * before the stream, so the profiler's table lands in the file.
 */
#include "library/debug/vtdebug.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>

#include "library/debug/vtsjis.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>

using namespace Platform;
#endif

namespace VantrelSystem {
namespace {

struct HardwareCycleCounter : CycleCounter {
    std::uint64_t Read() override;
};

std::uint64_t HardwareCycleCounter::Read()
{
#if defined(__x86_64__) || defined(__i386__)
    // The time-stamp counter counts processor cycles, matching the header's time unit of CPU
    // clocks.
    return __rdtsc();
#else
    // Without a time-stamp counter, nanoseconds stand in for cycles.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

HardwareCycleCounter gHardwareCycles;
// Reads go through this pointer, which starts at the hardware counter; an installed counter stays
// owned by whoever installed it.
CycleCounter* gCycleCounter = &gHardwareCycles;

const char* const ProfileHeader[] = {
    "// ==========================================================================",
    "// プロファイリング結果出力                                                  ",
    "//                                                Created by TVantrelProfiler",
    "//                                                      時間単位はCPUクロック",
    "// ==========================================================================",
    "",
    "回数       全実行時間          平均           関数名                         ",
};

}  // namespace

void SetCycleCounter(CycleCounter* counter)
{
    gCycleCounter = counter ? counter : &gHardwareCycles;
}

std::uint64_t ReadCycleCounter()
{
    return gCycleCounter->Read();
}

// The null fallback means FOutput is never null, so Trace and PrintOut can always write through
// it.
TVantrelProfiler::TVantrelProfiler(std::ostream* output) : FOutput(output ? output : &std::cout)
{}

TVantrelProfiler::~TVantrelProfiler()
{
    PrintOut();
}

void TVantrelProfiler::Start()
{
    FStarts.push_back(TVantrelLargeInteger::From(ReadCycleCounter()));
}

void TVantrelProfiler::End(const char* name)
{
    const std::uint64_t now = ReadCycleCounter();
    // operator[] creates a zeroed line the first time an address is seen, so two literals with the
    // same text but different addresses get separate lines.
    TVantrelProfileResult& result = FResults[name];
    result.Calls += 1;
    // The elapsed count is added to the running total, e.g. a total of 200 with a start of 1000
    // and a now of 1500 becomes 700.
    result.Cycles =
        TVantrelLargeInteger::From(result.Cycles.Value() + (now - FStarts.back().Value()));
    FStarts.pop_back();
}

void TVantrelProfiler::Trace(const char* text)
{
    WriteShiftJISLine(*FOutput, text);
}

void TVantrelProfiler::PrintOut()
{
    std::ostream& os = *FOutput;
    for (const char* line : ProfileHeader)
        WriteShiftJISLine(os, line);
    // The map is ordered by pointer value, so rows come out in address order, not alphabetically.
    for (const auto& [name, result] : FResults) {
        const std::uint64_t cycles = result.Cycles.Value();
        // The average is integer division, e.g. 1000 cycles over 3 calls prints 333; Calls is at
        // least 1 because entries are only made in End, which counts the call.
        os << std::right << std::setw(10) << result.Calls << std::setw(20) << cycles
           << std::setw(15) << cycles / std::uint64_t(result.Calls) << ' ' << ToShiftJIS(name)
           << std::endl;
    }
}

TVantrelFunctionProfile::TVantrelFunctionProfile(TVantrelProfiler* profiler, const char* name)
    : FName(name), FProfiler(profiler)
{
    if (FProfiler)
        FProfiler->Start();
}

TVantrelFunctionProfile::~TVantrelFunctionProfile()
{
    if (FProfiler)
        FProfiler->End(FName);
}

}  // namespace VantrelSystem

namespace VantrelDebugSystem {
namespace {

const char* const Banner[] = {
    "// ==========================================================================",
    "// Vantrel Game Library 0.80 デバッグ＆プロファイリングシステム出力          ",
    "//                                                              製作：ばんと ",
    "// ==========================================================================",
    "",
};

const char* const TraceHeader[] = {
    "// ==========================================================================",
    "// プログラムトレース出力                                                    ",
    "//                                                   Created by TVantrelDebug",
    "// ==========================================================================",
    "",
};

// Writes each line of a fixed array in Shift-JIS.
template <std::size_t N>
void WriteLines(std::ostream& os, const char* const (&lines)[N])
{
    for (const char* line : lines)
        VantrelSystem::WriteShiftJISLine(os, line);
}

}  // namespace

// Destroyed at program end, which writes the profile results and closes the file.
TVantrelDebug TVantrelDebug::Instance;

TVantrelDebug::~TVantrelDebug()
{
    Close();
}

void TVantrelDebug::Close()
{
    // Ownership moves into locals so both objects are freed on every path; the profiler is reset
    // first because it still writes to the stream.
    std::unique_ptr<std::ostream> output(OutputStrm);
    std::unique_ptr<VantrelSystem::TVantrelProfiler> profiler(DefaultProfiler);
    // The switches are cleared before anything is destroyed, so VantrelTrace and VantrelGuard stop
    // using the profiler first.
    OutputStrm = nullptr;
    DefaultProfiler = nullptr;
    Debug = false;
    Profile = false;
    if (output)
        *output << "\n\n\n";
    profiler.reset();  // prints its results to the stream, which is still open
}

void TVantrelDebug::SetDebug(const char* AFileName, bool ADebug, bool AProfile)
{
    Close();
    if (!AFileName)
        return;
    // A file that cannot be created leaves a failed stream that discards every write.
    auto output = std::make_unique<std::ofstream>(AFileName, std::ios::out | std::ios::trunc);
    // The file's layout is fixed: no digit grouping or decimal comma from the program's locale.
    output->imbue(std::locale::classic());
    // The profiler only borrows the stream; Close deletes the stream after the profiler.
    DefaultProfiler = new VantrelSystem::TVantrelProfiler(output.get());
    OutputStrm = output.release();
    Debug = ADebug;
    Profile = AProfile;

    std::ostream& os = *OutputStrm;
    WriteLines(os, Banner);
    VantrelSystem::TVantrelCPUID cpu;
    // Measuring the clock rate takes a moment before the report is written.
    cpu.MeasureClock();
    os << cpu << "\n\n\n";
    WriteLines(os, TraceHeader);
}

}  // namespace VantrelDebugSystem
