// The mixer's own cost per device block: the effect voice and a source at their gains, then the
// limiter, once idle (a quiet mix) and once at work (a sum past full scale). The source is a
// cheap tone, so the figure leaves out the synthesizer; made at another rate than the stream's, it
// shows what the resampling costs. A block lasts 23.2 ms: 23 us per block is 0.1 % of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"

using namespace Platform;

namespace {
class ToneSource : public Platform::AudioSource {
public:
    ToneSource(float amplitude, int rate) : FAmplitude(amplitude), FRate(rate) {}
    int Rate() const override { return FRate; }
    void Render(float* out, int frames, const BlockTiming&) override
    {
        for (int i = 0; i < frames; ++i) {
            const float v = FAmplitude * std::sin(FPhase);
            FPhase = std::fmod(FPhase + 0.0627f, 6.2831853f);
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }

private:
    float FAmplitude;
    int FRate;
    float FPhase = 0.0f;
};

class OfflineMix {
public:
    OfflineMix(float amplitude, int rate) : FTone(amplitude, rate)
    {
        Platform::SetAudioOutput(&FOutput);
        Platform::EnsureAudioOutput();
        Platform::AttachAudioSource(&FTone);
    }
    ~OfflineMix()
    {
        Platform::DetachAudioSource(&FTone);
        Platform::SetAudioOutput(nullptr);
    }
    // A long effect at the amplitude, started again whenever it may have ended.
    void Replay(float amplitude)
    {
        auto wave = std::make_shared<DeviceWave>();
        wave->Samples.assign(2 * AudioRate, amplitude);
        Platform::PlayEffect(std::move(wave));
    }

private:
    Platform::OfflineAudioOutput FOutput;
    ToneSource FTone;
};

void MixBlocks(benchmark::State& state, float amplitude, int rate = AudioRate)
{
    OfflineMix mix(amplitude, rate);
    std::vector<float> block(2 * AudioBlockFrames);
    long blocks = 0;
    for (auto _ : state) {
        if (blocks++ % 100 == 0)
            mix.Replay(amplitude * 2.0f);
        Platform::MixAudio(block.data(), AudioBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
}

void BM_MixQuiet(benchmark::State& state)
{
    MixBlocks(state, 0.1f);
}
BENCHMARK(BM_MixQuiet)->Unit(benchmark::kMicrosecond);

void BM_MixLimited(benchmark::State& state)
{
    MixBlocks(state, 1.0f);
}
BENCHMARK(BM_MixLimited)->Unit(benchmark::kMicrosecond);

// A quiet mix whose source renders at the rate given.
void BM_MixResampled(benchmark::State& state)
{
    MixBlocks(state, 0.1f, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_MixResampled)->Arg(22050)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
