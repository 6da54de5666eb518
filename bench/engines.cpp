// What a music engine costs: memory and start-up time of a first and a second component on the
// embedded synthesizer, the processor taken by one component playing against two, and the peak
// memory of a ten-minute render written to a WAV file. Prints its figures.
//   bench_engines [SONG.mid] [SECONDS]   (the game's song and 10 s by default)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "library/midi/vtmidi.h"
#include "library/midi/vtmidi_render.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using Clock = std::chrono::steady_clock;

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Ms(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The share of one core the process takes while the given components play for seconds.
double CpuShare(int seconds)
{
    const double cpu = CpuSeconds();
    const auto wall = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return (CpuSeconds() - cpu) / (Ms(wall) / 1000.0) * 100.0;
}

// A note every 100 ms for ten minutes, as a file.
SmfBuilder::Bytes LongSong()
{
    SmfBuilder::Track t;
    t.Event(0, {0xC0, 0});
    for (int i = 0; i < 6000; ++i)
        t.Event(i == 0 ? 0 : 48, {0x90, static_cast<std::uint8_t>(48 + i % 24), 90})
            .Event(48, {0x80, static_cast<std::uint8_t>(48 + i % 24), 0});
    return SmfBuilder::File(0, 480, {t.End()});
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string song = argc > 1 ? argv[1] : ZQ_RUN_DIR "/wav/bgm.mid";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    // The audio device is paced by SDL's disk driver into nothing, as a sound card would pace it.
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);

    const long base = CurrentKiB();
    TVantrelMidi first(nullptr), second(nullptr);
    auto at = Clock::now();
    first.Init();
    const double firstMs = Ms(at);
    const long firstKiB = CurrentKiB();
    at = Clock::now();
    second.Init();
    const double secondMs = Ms(at);
    const long secondKiB = CurrentKiB();
    std::printf("first component:  Init %.1f ms, +%ld KiB resident\n", firstMs, firstKiB - base);
    std::printf("second component: Init %.1f ms, +%ld KiB resident\n", secondMs,
                secondKiB - firstKiB);

    first.CreateData("song", song);
    second.CreateData("song", song);
    first.Play("song", true);
    const double one = CpuShare(seconds);
    second.Play("song", true);
    const double two = CpuShare(seconds);
    std::printf("processor, %d s each: one component playing %.1f %%, two %.1f %% of a core\n",
                seconds, one, two);
    first.CleanUp();
    second.CleanUp();

    SmfBuilder::TempFile ten(LongSong());
    const std::string wav = ten.Dir() + "/ten.wav";
    const long before = PeakKiB();
    at = Clock::now();
    RenderSongToWav(ten.Path(), wav, {});
    const double renderMs = Ms(at);
    std::ifstream written(wav, std::ios::binary | std::ios::ate);
    std::printf("ten-minute render: %.0f ms, %.1f MB written, peak resident %ld KiB before, "
                "%ld KiB after\n",
                renderMs, static_cast<double>(written.tellg()) / 1e6, before, PeakKiB());
    return 0;
}
