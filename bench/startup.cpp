// Time from creating the window (constructor and creation handler) to the end of the first frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/zq_main.h"
#include "platform/audio/sound.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"
#include "tests/doubles/platform_doubles.h"
#include "tests/doubles/scratch_folder.h"

using namespace Platform;

namespace {
void StartUpToFirstFrame(benchmark::State& state)
{
    const Doubles::ScratchFolder folder("zq_bench_startup");
    folder.LinkAssets(ZQ_RUN_DIR);
    Platform::UseHeadless();
    Doubles::SilentWavePlayer waves;
    Platform::SetWavePlayer(&waves);
    // The constructor counts too: it loads the lists stored with the window.
    for (auto _ : state) {
        LastFrameTime = 0;
        auto form = std::make_unique<TForm1>(nullptr);
        form->FormCreate(form.get());
        bool done = false;
        form->RunFrame(nullptr, done);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    Platform::SetWavePlayer(nullptr);
}
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
}  // namespace

BENCHMARK_MAIN();
