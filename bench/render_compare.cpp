// The offline render beside FluidSynth's own command line (fluidsynth -F), in one run, on the
// same song and soundfont: how far each places irregularly spaced percussion hits from their
// exact times, and how long each takes. Prints its figures; needs the fluidsynth program.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "library/midi/vtmidi_render.h"
#include "platform/audio/synth_device.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using SmfBuilder::Track;

namespace {
constexpr int Hits = 300;
constexpr std::uint8_t HiHat = 42;
constexpr double TickMs = 500.0 / 480.0;  // 120 bpm, 480 ticks to the quarter
constexpr int Threshold = 200;            // about -44 dBFS

// Dry hits at random tick gaps (fixed seed), each cut before the next.
std::vector<std::uint32_t> WriteSong(const std::string& path)
{
    // A fixed seed gives the same gaps on every run, so both renderers always get the identical
    // song.
    std::mt19937 random(20261212);
    std::vector<std::uint32_t> ticks;
    Track t;
    // Control changes on MIDI channel 10 set controllers 91 and 93 (reverb and chorus send in
    // General MIDI) to zero, keeping tails from blurring the next onset.
    t.Event(0, {0xB9, 91, 0}).Event(0, {0xB9, 93, 0});
    std::uint32_t at = 0, tick = 0;
    for (int i = 0; i < Hits; ++i) {
        // Gaps run from 90 to 400 ticks; at TickMs that is about 94 to 417 ms.
        tick += 90 + random() % 311;
        ticks.push_back(tick);
        // Deltas count from the previous event at tick 'at': note on, note off 60 ticks later,
        // then controller 120 (All Sound Off) to cut the ring. Since every gap is at least 90,
        // tick - at is at least 30 and never wraps.
        t.Event(tick - at, {0x99, HiHat, 120}).Event(60, {0x89, HiHat, 0}).Event(0, {0xB9, 120, 0});
        at = tick + 60;
    }
    // Format 0 with 480 ticks per quarter; the track ends 480 ticks (500 ms) after the last note
    // off.
    const auto bytes = SmfBuilder::File(0, 480, {t.End(480)});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return ticks;
}

// The first channel's samples of a 16-bit PCM wave, from its data chunk.
std::vector<std::int16_t> ReadLeft(const std::string& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    // Reads n bytes at 'at' as a little-endian unsigned value.
    auto le = [&b](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | b[at + static_cast<std::size_t>(i)];
        return v;
    };
    channels = 0;
    std::vector<std::int16_t> left;
    // Chunks start after the 12-byte RIFF header, each with a 4-byte id and a 4-byte size.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = le(at + 4, 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0)
            channels = static_cast<int>(le(at + 10, 2));
        if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0) {
            // Stepping 2 * channels bytes takes only the first channel of each interleaved frame;
            // the min stops at the file's end if the stated size runs past it.
            for (std::size_t i = at + 8; i + 2 <= std::min<std::size_t>(b.size(), at + 8 + size);
                 i += 2 * static_cast<std::size_t>(channels))
                left.push_back(static_cast<std::int16_t>(le(i, 2)));
            break;
        }
        // Chunk bodies are padded to an even length.
        at += 8 + size + (size & 1);
    }
    return left;
}

struct Placement {
    int Found = 0;
    double MedianMs = 0, P50 = 0, P99 = 0, Max = 0;
};

// Onsets after a quiet stretch, against each hit's exact time; the deviation is taken from
// the median lag (the instrument's attack and any fixed delay are the same for every hit).
Placement Measure(const std::vector<std::int16_t>& s, const std::vector<std::uint32_t>& ticks)
{
    std::vector<double> lag;
    std::size_t from = 0;
    for (std::uint32_t tick : ticks) {
        // Ticks to samples at 44.1 per ms: tick 480 is 500 ms, which is sample 22050.
        const double exact = tick * TickMs * 44.1;
        // The search starts 441 samples (10 ms) early, so a slightly early onset is still caught,
        // but never before the end of the previous hit's skip.
        std::size_t i = std::max(from, static_cast<std::size_t>(std::max(0.0, exact - 441)));
        while (i < s.size() && std::abs(s[i]) < Threshold)
            ++i;
        // Once the samples run out, later hits go uncounted, so Found can fall below Hits.
        if (i >= s.size())
            break;
        // A positive lag means the sound starts late.
        lag.push_back((static_cast<double>(i) - exact) / 44.1);
        // Skipping 2200 samples (about 50 ms) past an onset keeps the same hit's decay from being
        // taken as the next onset.
        from = i + 50 * 44;
    }
    Placement p;
    p.Found = static_cast<int>(lag.size());
    if (lag.empty())
        return p;
    std::vector<double> sorted = lag;
    std::sort(sorted.begin(), sorted.end());
    p.MedianMs = sorted[sorted.size() / 2];
    std::vector<double> dev;
    for (double l : lag)
        dev.push_back(std::fabs(l - p.MedianMs));
    std::sort(dev.begin(), dev.end());
    p.P50 = dev[dev.size() / 2];
    // With 300 lags the index is 297; the min keeps small counts in range.
    p.P99 = dev[std::min(dev.size() - 1, dev.size() * 99 / 100)];
    p.Max = dev.back();
    return p;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string SoundFont()
{
    for (const std::string& path : DefaultSoundFonts())
        if (access(path.c_str(), R_OK) == 0)
            return std::filesystem::canonical(path).string();
    return {};
}
}  // namespace

int main()
{
    const std::string sf2 = SoundFont();
    // command -v succeeds only when fluidsynth is on the PATH.
    if (sf2.empty() || std::system("command -v fluidsynth >/dev/null") != 0) {
        std::puts("needs a General MIDI soundfont and the fluidsynth program");
        return 1;
    }
    const auto dir = std::filesystem::temp_directory_path() / "zq-render-compare";
    std::filesystem::create_directories(dir);
    const std::string song = (dir / "hits.mid").string();
    const std::string ours = (dir / "ours.wav").string(),
                      theirs = (dir / "fluidsynth.wav").string();
    const std::vector<std::uint32_t> ticks = WriteSong(song);
    // Gives the renderer the same single soundfont that fluidsynth gets.
    SetSoundFontCandidates({sf2});
    // Fluidsynth writes a 16-bit 44100 Hz wave, matching the 44.1 samples per ms that Measure
    // assumes. The paths are single-quoted for the shell.
    const std::string command = "fluidsynth -n -i -q -r 44100 -O s16 -T wav -F '" + theirs + "' '" +
                                sf2 + "' '" + song + "' >/dev/null 2>&1";

    std::vector<double> oursTime, theirsTime;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        VantrelMidiSystem::RenderSongToWav(song, ours, {});
        oursTime.push_back(Seconds(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        // This time includes fluidsynth's process start and soundfont load.
        if (std::system(command.c_str()) != 0) {
            std::puts("fluidsynth failed");
            return 1;
        }
        theirsTime.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    // With three rounds, front() is the best time and index 1 is the median.
    std::sort(oursTime.begin(), oursTime.end());
    std::sort(theirsTime.begin(), theirsTime.end());

    int channels = 0;
    const std::vector<std::int16_t> a = ReadLeft(ours, channels);
    // The second call overwrites channels; each read uses it only inside ReadLeft.
    const std::vector<std::int16_t> b = ReadLeft(theirs, channels);
    const Placement pa = Measure(a, ticks), pb = Measure(b, ticks);
    const double songSec = (ticks.back() + 480) * TickMs / 1000.0;
    std::printf("song: %d hi-hat hits over %.1f s, soundfont %s\n", Hits, songSec,
                std::filesystem::path(sf2).filename().c_str());
    std::printf("%-12s %6s %10s %9s %9s %9s %12s %12s\n", "render", "hits", "median ms", "dev p50",
                "dev p99", "dev max", "time (best)", "time (med)");
    const auto row = [](const char* name, const Placement& p, const std::vector<double>& t) {
        std::printf("%-12s %6d %10.3f %9.3f %9.3f %9.3f %11.3fs %11.3fs\n", name, p.Found,
                    p.MedianMs, p.P50, p.P99, p.Max, t.front(), t[t.size() / 2]);
    };
    row("vtplay", pa, oursTime);
    row("fluidsynth", pb, theirsTime);
    std::filesystem::remove_all(dir);
    return 0;
}
