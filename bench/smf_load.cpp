// Loading a large format-1 song: throughput of the loader and the memory a loaded song holds;
// a song of very many tracks against the same events in one track.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "library/debug/vtdebug.h"
#include "library/midi/vtmidi_data.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;

namespace {
// Bytes currently held through the global operator new, counted by malloc_usable_size so that what
// the allocator really reserves is counted, not what was asked for; gPeakBytes is the highest
// value since a benchmark last reset it.
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void Count(void* p)
{
    // Adds the usable size of the new block; the same figure is subtracted in operator delete, so
    // the live count returns to its earlier value once a block is freed.
    long long now = gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeakBytes.load();
    // Raises the peak without a lock: when another thread changed it first, compare_exchange_weak
    // reloads peak and the loop ends once peak is no lower than now.
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now)) {}
}
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    // A request of zero bytes still gets a distinct non-null block, as operator new requires.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    if (!p)
        return;
    gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    // The size is ignored, so every delete goes through one path and subtracts the usable size,
    // whatever size the caller passes.
    operator delete(p);
}
// The song's node pool asks for aligned blocks.
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align)
{
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc needs the size to be a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 gives (100 + 63) / 64 * 64 = 128.
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept
{
    // Memory from aligned_alloc is released with std::free, so aligned blocks share the unsized
    // delete and its accounting.
    operator delete(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    operator delete(p);
}

namespace {

using namespace SmfBuilder;

constexpr int Tracks = 16;
// 16 tracks × 18,750 events gives 300,000.
constexpr int EventsPerTrack = 18750;  // 300,000 channel messages in all

// Notes, controllers and program changes as a sequencer would write them: running status
// where it applies, deltas of one and two bytes.
Bytes MakeSong()
{
    Bytes file = Header(1, static_cast<std::uint16_t>(Tracks), 480);
    for (int t = 0; t < Tracks; ++t) {
        Track track;
        track.Text(0, 0x03, "Track " + std::to_string(t)).Tempo(0, 500000);
        const std::uint8_t channel = static_cast<std::uint8_t>(t);
        for (int i = 0; i < EventsPerTrack; ++i) {
            // Every seventh event waits 200 ticks, which needs a two-byte delta because 200 > 127;
            // the others wait 0, 1 or 2 ticks in one byte. For example, i = 14 gives 200 and i = 4
            // gives 1.
            const std::uint32_t delta = (i % 7 == 0) ? 200 : (i % 3);
            // (i * 5 + t) % 60 is 0 to 59, so notes stay in 36 to 95.
            const std::uint8_t note = static_cast<std::uint8_t>(36 + (i * 5 + t) % 60);
            // In each run of 64 events a volume controller comes first, then a note-on with its
            // status byte. The other 62 events are bare data pairs under that note-on's running
            // status; a velocity of 0 on odd i ends a note.
            if (i % 64 == 0)
                track.Event(delta, {static_cast<std::uint8_t>(0xB0 | channel), 7, 100});
            else if (i % 64 == 1)
                track.Event(delta, {static_cast<std::uint8_t>(0x90 | channel), note, 90});
            else
                track.Event(delta, {note, static_cast<std::uint8_t>(i % 2 ? 0 : 80)});
        }
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        // End is called before the length is taken, so whatever it appends is counted in the
        // chunk's size.
        track.End();
        Append(file, BigEndian(static_cast<std::uint32_t>(track.Data().size()), 4));
        Append(file, track.Data());
    }
    return file;
}

const Bytes& Song()
{
    // The song is built on the first call only, and each benchmark calls Song before its loop, so
    // building it is never timed.
    static const Bytes song = MakeSong();
    return song;
}

void BM_LoadFromMemory(benchmark::State& state)
{
    const Bytes& song = Song();
    std::size_t events = 0;
    long long held = 0, peak = 0;
    for (auto _ : state) {
        const long long before = gLiveBytes.load();
        // The peak is reset to the present level, so the peak figure covers this load alone. The
        // held figure includes the TVantrelMidiData object itself.
        gPeakBytes = before;
        auto* data = new VantrelMidiSystem::TVantrelMidiData;
        data->LoadFromMemory(song.data(), song.size(), "bench.mid");
        held = gLiveBytes.load() - before;
        peak = gPeakBytes.load() - before;
        events = data->ShortMessages.size() + data->MetaEvents.size();
        state.PauseTiming();
        delete data;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * song.size()));
    state.counters["file_bytes"] = static_cast<double>(song.size());
    state.counters["events"] = static_cast<double>(events);
    // Held and peak come from the last pass only, divided by that pass's event count.
    state.counters["held_bytes_per_event"] =
        static_cast<double>(held) / static_cast<double>(events);
    state.counters["peak_bytes_per_event"] =
        static_cast<double>(peak) / static_cast<double>(events);
}
BENCHMARK(BM_LoadFromMemory)->Unit(benchmark::kMillisecond);

// The same load with profiling on: each track, event and block is a profile scope.
void BM_LoadFromMemoryProfiled(benchmark::State& state)
{
    using VantrelDebugSystem::TVantrelDebug;
    const Bytes& song = Song();
    const std::string path = std::filesystem::temp_directory_path() / "bench-smf-profile.txt";
    // Profiling is switched on once, before the loop, so every timed load writes its profile
    // scopes to the temporary file.
    TVantrelDebug::SetDebug(path.c_str(), false, true);
    for (auto _ : state) {
        VantrelMidiSystem::TVantrelMidiData data;
        data.LoadFromMemory(song.data(), song.size(), "bench.mid");
        state.PauseTiming();
        // Emptied outside the timing; the destructor still runs inside the timed part, at the end
        // of each pass.
        data.Clear();
        state.ResumeTiming();
    }
    TVantrelDebug::SetDebug(nullptr, false, false);
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * song.size()));
}
BENCHMARK(BM_LoadFromMemoryProfiled)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state)
{
    TempFile file(Song());
    for (auto _ : state) {
        auto* data = new VantrelMidiSystem::TVantrelMidiData;
        data->LoadFile(file.Path());
        state.PauseTiming();
        delete data;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Song().size()));
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

// 65,535 tracks of 16 notes each against the same events in one track: the time a load takes
// should grow with the events, not with events times tracks.
Bytes ManyTracks(int tracks, int notes)
{
    // 65,535 tracks is the most a 16-bit track count can hold.
    Bytes file = Header(1, static_cast<std::uint16_t>(tracks), 480);
    for (int t = 0; t < tracks; ++t) {
        Track track;
        for (int i = 0; i < notes; ++i)
            track.Event(i == 0 ? static_cast<std::uint32_t>(t % 480) : 120,
                        {0x90, static_cast<std::uint8_t>(t & 0x7F), 100});
        Append(file, Chunk("MTrk", track.End().Data()));
    }
    return file;
}

Bytes SameEventsInOneTrack(int tracks, int notes)
{
    struct Note {
        std::uint32_t Time;
        int Track;
    };
    std::vector<Note> all;
    for (int t = 0; t < tracks; ++t)
        for (int i = 0; i < notes; ++i)
            all.push_back({static_cast<std::uint32_t>(t % 480 + 120 * i), t});
    std::sort(all.begin(), all.end(), [](const Note& a, const Note& b) {
        return a.Time != b.Time ? a.Time < b.Time : a.Track < b.Track;
    });
    Track track;
    std::uint32_t now = 0;
    for (const Note& n : all) {
        track.Event(n.Time - now, {0x90, static_cast<std::uint8_t>(n.Track & 0x7F), 100});
        now = n.Time;
    }
    return File(0, 480, {track.End()});
}

double LoadMs(const Bytes& song)
{
    const auto start = std::chrono::steady_clock::now();
    VantrelMidiSystem::TVantrelMidiData data;
    data.LoadFromMemory(song.data(), song.size(), "bench.mid");
    // Taken before data leaves scope, so destruction is not timed.
    const auto loaded = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(loaded - start).count();
}

void BM_LoadManyTracksAgainstOneTrack(benchmark::State& state)
{
    // Each file holds 65,535 × 16 = 1,048,560 notes.
    constexpr int Tracks = 65535, Notes = 16;
    const Bytes many = ManyTracks(Tracks, Notes);
    const Bytes one = SameEventsInOneTrack(Tracks, Notes);
    // The best of the runs, so that other work on the machine does not count.
    double manyMs = 1e9, oneMs = 1e9;
    for (auto _ : state) {
        manyMs = std::min(manyMs, LoadMs(many));
        oneMs = std::min(oneMs, LoadMs(one));
    }
    state.counters["many_tracks_ms"] = manyMs;
    state.counters["one_track_ms"] = oneMs;
    // A ratio near 1 means load time follows the events; a much larger one means a cost per track.
    state.counters["ratio"] = manyMs / oneMs;
}
BENCHMARK(BM_LoadManyTracksAgainstOneTrack)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
