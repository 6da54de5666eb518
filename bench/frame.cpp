// Cost of one frame without pacing, and a paced run: frame interval and processor use.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game/zq_main.h"
#include "platform/audio/sound.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"
#include "tests/doubles/platform_doubles.h"
#include "tests/doubles/scratch_folder.h"

using namespace Platform;

namespace {

// The game started headless in a scratch folder that links the generated pictures and sounds.
class GameInFolder {
public:
    GameInFolder() : FFolder("zq_bench_frame")
    {
        FFolder.LinkAssets(ZQ_RUN_DIR);
        Platform::UseHeadless();
        Platform::SetWavePlayer(&FWaves);
        Form = std::make_unique<TForm1>(nullptr);
        Form->FormCreate(Form.get());
    }
    ~GameInFolder()
    {
        Form.reset();
        Platform::SetWavePlayer(nullptr);
    }
    std::unique_ptr<TForm1> Form;

private:
    Doubles::ScratchFolder FFolder;
    Doubles::SilentWavePlayer FWaves;
};

void TitleFrame(benchmark::State& state)
{
    // Every reading a whole frame later, so the frame wait never waits.
    Doubles::SteppingClock clock(FrameInterval, FrameInterval);
    Platform::SetClockSource(&clock);
    GameInFolder game;
    // A ranking visit first, so sparks of its fireworks are in flight as in the attract cycle.
    game.Form->Phase = gpRanking;
    bool done = false;
    for (int i = 0; i < 30; ++i) {
        game.Form->RunFrame(nullptr, done);
    }
    game.Form->Phase = gpTitle;
    for (auto _ : state) {
        game.Form->PhaseTimer = 0;
        game.Form->RunFrame(nullptr, done);
    }
    Platform::SetClockSource(nullptr);
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real clock and sleep, noting when each reading was taken: the frame wait's last reading is
// the start of the frame it lets through, the one moment the 37 ms rule is about.
class StampedClock : public ClockSource {
public:
    DWORD Now() override
    {
        LastReading = std::chrono::steady_clock::now();
        return MonotonicClock().Now();
    }
    void SleepFor(DWORD milliseconds) override { MonotonicClock().SleepFor(milliseconds); }
    void SleepUntil(DWORD deadline) override { MonotonicClock().SleepUntil(deadline); }
    std::chrono::steady_clock::time_point LastReading;
};

void ReportIntervals(benchmark::State& state, const char* name, std::vector<double> intervals)
{
    std::sort(intervals.begin(), intervals.end());
    const std::string prefix = name;
    state.counters[prefix + "_min_ms"] = intervals.front();
    state.counters[prefix + "_median_ms"] = intervals[intervals.size() / 2];
    state.counters[prefix + "_p99_ms"] = intervals[intervals.size() * 99 / 100];
    state.counters[prefix + "_max_ms"] = intervals.back();
}

// "start": from one frame's start to the next (the pacing itself); "shown": from one finished
// frame to the next, what the player sees, drawing time included.
void PacedFrames(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    StampedClock stamps;
    Platform::SetClockSource(&stamps);
    GameInFolder game;
    constexpr int Frames = 300;
    std::vector<double> shown;
    std::vector<double> starts;
    shown.reserve(Frames);
    starts.reserve(Frames);
    double cpuShare = 0;
    for (auto _ : state) {
        bool done = false;
        game.Form->RunFrame(nullptr, done);
        const double cpuStart = ProcessorSeconds();
        const auto wallStart = Clock::now();
        auto last = wallStart;
        auto lastStart = stamps.LastReading;
        for (int i = 0; i < Frames; ++i) {
            game.Form->RunFrame(nullptr, done);
            const auto now = Clock::now();
            shown.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            starts.push_back(
                std::chrono::duration<double, std::milli>(stamps.LastReading - lastStart).count());
            last = now;
            lastStart = stamps.LastReading;
        }
        const double wall = std::chrono::duration<double>(last - wallStart).count();
        cpuShare = (ProcessorSeconds() - cpuStart) / wall;
    }
    ReportIntervals(state, "start", starts);
    ReportIntervals(state, "shown", shown);
    state.counters["cpu_percent"] = 100 * cpuShare;
    Platform::SetClockSource(nullptr);
}
BENCHMARK(PacedFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
