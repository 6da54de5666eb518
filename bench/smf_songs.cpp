// Loading real songs given on the command line, the way bench/smf_peers.sh compares us with the
// peers: the files are read first, then each round loads them all from memory.
//   bench_smf_songs ROUNDS FILE...   prints "ours BEST_MS MEDIAN_MS" for the whole set
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/midi/vtmidi_data.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROUNDS FILE...\n", argv[0]);
        return 2;
    }
    const int rounds = std::stoi(argv[1]);
    std::vector<std::vector<unsigned char>> songs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        songs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<double> totals;
    std::size_t events = 0;
    for (int r = 0; r < rounds + 1; ++r) {
        double ms = 0;
        for (const auto& song : songs) {
            const auto start = std::chrono::steady_clock::now();
            auto* data = new VantrelMidiSystem::TVantrelMidiData;
            data->LoadFromMemory(song.data(), song.size(), "song.mid");
            ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            events += data->ShortMessages.size();
            delete data;
        }
        if (r > 0)  // the first round warms the caches
            totals.push_back(ms);
    }
    std::sort(totals.begin(), totals.end());
    std::printf("ours %.3f %.3f  (%zu channel messages a round)\n", totals.front(),
                totals[totals.size() / 2], events / static_cast<std::size_t>(rounds + 1));
    return 0;
}
