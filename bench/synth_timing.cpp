// Musical timing of the embedded synthesizer: 200 short hi-hat hits sent at irregular real times
// while a paced output pulls blocks like a sound card; each onset is found in the rendered audio.
// Every hit should sound a fixed time after it was sent: the spread of (onset - send) is the
// figure, and it should stay within 1 ms (a block-snapped synthesizer spreads over a whole block).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/midi/vtmidi.h"
#include "platform/audio/midiout.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth_engine.h"
#include "platform/core/threads.h"

using namespace Platform;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Hits = 200;
constexpr int HiHat = 42;  // closed hi-hat: short, with a sharp attack
constexpr float Threshold = 1e-3f;
constexpr DWORD Hit = 0x99 | HiHat << 8 | 120 << 16;
constexpr DWORD AllSoundOff = 0xB9 | 120 << 8;  // ends the hit: silence before the next onset

// A sound card on the steady clock: block k is pulled at start + k block lengths, and frame f
// of the recording sounds at start + f / rate plus the card's constant delay.
class PacedOutput : public Platform::AudioOutput {
public:
    bool Start(int& blockFrames) override
    {
        blockFrames = Platform::AudioBlockFrames;
        FRecording.reserve(static_cast<std::size_t>(Platform::AudioRate) * 60 *
                           Platform::AudioChannels);
        FRunning = true;
        FThread = std::thread([this] { Run(); });
        return true;
    }
    void Stop() override
    {
        FRunning = false;
        if (FThread.joinable())
            FThread.join();
    }
    std::vector<float> FRecording;
    Clock::time_point FStart;

private:
    void Run()
    {
        SetCurrentThreadPriority(tpTimeCritical);
        float block[Platform::AudioBlockFrames * Platform::AudioChannels];
        FStart = Clock::now();
        const auto period = std::chrono::nanoseconds(1000000000LL * Platform::AudioBlockFrames /
                                                     Platform::AudioRate);
        for (long k = 0; FRunning; ++k) {
            std::this_thread::sleep_until(FStart + k * period);
            Platform::MixAudio(block, Platform::AudioBlockFrames);
            FRecording.insert(FRecording.end(), std::begin(block), std::end(block));
        }
    }
    std::atomic<bool> FRunning{false};
    std::thread FThread;
};

double SecondsSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double>(t - start).count();
}

void BM_OnsetSpread(benchmark::State& state)
{
    for (auto _ : state) {
        PacedOutput output;
        Platform::SetAudioOutput(&output);
        Platform::SetSynthEffectsEnabled(false);  // no reverb tail over the next onset
        Platform::SetMidiOutDevice(nullptr);
        HMIDIOUT port = nullptr;
        if (midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            state.SkipWithError("no synthesizer");
            return;
        }
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> gap(60000, 160000);  // microseconds between hits
        const auto cut = std::chrono::milliseconds(30);
        std::vector<Clock::time_point> sent;
        auto next = Clock::now() + std::chrono::milliseconds(100);
        for (int i = 0; i < Hits; ++i) {
            std::this_thread::sleep_until(next);
            sent.push_back(Clock::now());
            midiOutShortMsg(port, Hit);
            std::this_thread::sleep_until(next + cut);
            midiOutShortMsg(port, AllSoundOff);
            next += std::chrono::microseconds(gap(random));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        midiOutClose(port);
        Platform::SetAudioOutput(nullptr);
        Platform::SetSynthEffectsEnabled(true);

        // Each onset: the first frame over the threshold from 3 ms before the expected moment,
        // after a quiet stretch (every hit is the same sound, so the crossing is the same point
        // of it each time).
        const std::vector<float>& rec = output.FRecording;
        const long frames = static_cast<long>(rec.size() / 2);
        const double latency = static_cast<double>(Platform::AudioLatencyNs()) / 1e9;
        auto loud = [&](long f) {
            return std::fabs(rec[2 * f]) >= Threshold || std::fabs(rec[2 * f + 1]) >= Threshold;
        };
        std::vector<double> lag;
        for (const Clock::time_point& s : sent) {
            long f = static_cast<long>((SecondsSince(output.FStart, s) + latency - 0.003) *
                                       Platform::AudioRate);
            const long limit = f + Platform::AudioRate / 50;
            if (f < 0 || limit >= frames || loud(f))
                continue;
            while (f < limit && !loud(f))
                ++f;
            if (f < limit)
                lag.push_back(static_cast<double>(f) / Platform::AudioRate -
                              SecondsSince(output.FStart, s));
        }
        const auto [lo, hi] = std::minmax_element(lag.begin(), lag.end());
        double mean = 0.0;
        for (double l : lag)
            mean += l;
        mean /= static_cast<double>(lag.size());
        state.counters["hits_found"] = static_cast<double>(lag.size());
        state.counters["lag_mean_ms"] = mean * 1e3;
        state.counters["lag_min_ms"] = *lo * 1e3;
        state.counters["lag_max_ms"] = *hi * 1e3;
        state.counters["spread_ms"] = (*hi - *lo) * 1e3;
        state.counters["latency_ms"] = static_cast<double>(Platform::AudioLatencyNs()) / 1e6;
    }
}
BENCHMARK(BM_OnsetSpread)->Iterations(1)->Unit(benchmark::kSecond);

// The same hits as a song the component plays in real time: each onset against the hit's exact
// time in the song (from the moment Play returned). Lateness is the fixed part (the output's and
// the schedule's delay); jitter is the spread around it, which the 10 ms playback cycle used to
// widen to a whole cycle.
void BM_SongOnsets(benchmark::State& state)
{
    // The drum kit's own effect sends leave a faint wash between hits.
    constexpr float SongThreshold = 5e-3f;
    using Bytes = std::vector<std::uint8_t>;
    auto vlq = [](Bytes& out, std::uint32_t v) {
        Bytes tmp{static_cast<std::uint8_t>(v & 0x7F)};
        while (v >>= 7)
            tmp.insert(tmp.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
        out.insert(out.end(), tmp.begin(), tmp.end());
    };
    for (auto _ : state) {
        std::mt19937 random(777);
        Bytes track = {0x00, 0xB9, 91, 0, 0x00, 0xB9, 93, 0};
        std::vector<std::uint32_t> ticks;
        std::uint32_t tick = 96, at = 0;
        for (int i = 0; i < Hits; ++i) {
            ticks.push_back(tick);
            vlq(track, tick - at);
            track.insert(track.end(), {0x99, HiHat, 120});
            vlq(track, 30);
            track.insert(track.end(), {0xB9, 120, 0});
            at = tick + 30;
            tick += 58 + random() % 96;  // 60 to 160 ms at 480 ticks per half second
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
        file.insert(file.end(), track.begin(), track.end());
        const std::string path =
            (std::filesystem::temp_directory_path() / "zq-bench-hits.mid").string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);

        PacedOutput output;
        Platform::SetAudioOutput(&output);
        Platform::SetMidiOutDevice(nullptr);
        double startSec = 0.0;
        {
            VantrelMidiSystem::TVantrelMidi midi(nullptr);
            midi.Init();
            midi.CreateData("hits", path);
            midi.Play("hits", false);
            startSec = SecondsSince(output.FStart, Clock::now());
            while (midi.Playing())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Platform::SetAudioOutput(nullptr);
        std::remove(path.c_str());

        const std::vector<float>& rec = output.FRecording;
        const long frames = static_cast<long>(rec.size() / 2);
        std::vector<double> lag;
        long from = 0;
        for (std::uint32_t t : ticks) {
            const double exact = startSec + t * (500.0 / 480.0) / 1000.0;
            long f = std::max(from, static_cast<long>(exact * Platform::AudioRate));
            while (f < frames && std::fabs(rec[2 * f]) < SongThreshold &&
                   std::fabs(rec[2 * f + 1]) < SongThreshold)
                ++f;
            if (f >= frames)
                break;
            lag.push_back(static_cast<double>(f) / Platform::AudioRate - exact);
            from = f + Platform::AudioRate / 25;
        }
        std::vector<double> sorted = lag;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        std::vector<double> dev;
        for (double l : lag)
            dev.push_back(std::fabs(l - median));
        std::sort(dev.begin(), dev.end());
        state.counters["hits_found"] = static_cast<double>(lag.size());
        state.counters["lateness_median_ms"] = median * 1e3;
        state.counters["jitter_p50_ms"] = dev[dev.size() / 2] * 1e3;
        state.counters["jitter_p99_ms"] = dev[dev.size() * 99 / 100] * 1e3;
        state.counters["jitter_max_ms"] = dev.back() * 1e3;
    }
}
BENCHMARK(BM_SongOnsets)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
