// The WAV writer on a long render: ten minutes of 44.1 kHz stereo (106 MB) handed over block by
// block as the offline renderer does, through Finish. Its memory stays at the buffer's 64 KiB
// however long the song: "rss_growth_kib" is how far the process's peak grew while writing.
// WavBytes is measured on an effect-sized wave, the use it is for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/audio/mixer.h"
#include "platform/audio/wav_writer.h"

using namespace Platform;

namespace {

constexpr std::size_t SongSamples = 600u * AudioRate * AudioChannels;
constexpr std::size_t BlockSamples = 1024 * AudioChannels;

long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void WriteSong(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zq_bench_wav_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "song.wav").string();
    std::vector<std::int16_t> block(BlockSamples);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::int16_t>(i * 37);
    const long before = PeakRssKib();
    for (auto _ : state) {
        WavFileWriter writer;
        if (!writer.Open(target, AudioRate, AudioChannels)) {
            state.SkipWithError("the file could not be opened");
            break;
        }
        for (std::size_t done = 0; done < SongSamples; done += BlockSamples)
            writer.Write(block.data(), BlockSamples);
        if (!writer.Finish())
            state.SkipWithError("the file could not be finished");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SongSamples * 2));
    state.counters["rss_growth_kib"] = static_cast<double>(PeakRssKib() - before);
    std::filesystem::remove_all(folder);
}
BENCHMARK(WriteSong)->Unit(benchmark::kMillisecond)->Iterations(5);

void EffectBytes(benchmark::State& state)
{
    std::vector<std::int16_t> samples(22050 / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 37);
    for (auto _ : state)
        benchmark::DoNotOptimize(WavBytes(samples.data(), samples.size(), 22050, 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * 2));
}
BENCHMARK(EffectBytes);

}  // namespace

BENCHMARK_MAIN();
