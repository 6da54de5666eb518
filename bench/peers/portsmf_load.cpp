// portSMF reading the same songs from memory; built by bench/smf_peers.sh where libportsmf-dev is
// installed.   portsmf_load ROUNDS FILE...   prints "portSMF BEST_MS MEDIAN_MS" for the whole set
#include <cstring>  // allegro.h uses memcpy without including it

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int rounds = std::stoi(argv[1]);
    std::vector<std::string> songs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        songs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<double> totals;
    long events = 0;
    for (int r = 0; r < rounds + 1; ++r) {
        double ms = 0;
        for (const std::string& song : songs) {
            std::istringstream in(song);
            const auto start = std::chrono::steady_clock::now();
            auto* seq = new Alg_seq(in, true);
            ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            events += seq->get_read_error() == 0 ? seq->tracks() : 0;
            delete seq;
        }
        if (r > 0)  // the first round warms the caches
            totals.push_back(ms);
    }
    std::sort(totals.begin(), totals.end());
    std::printf("portSMF %.3f %.3f\n", totals.front(), totals[totals.size() / 2]);
    return events > 0 ? 0 : 1;
}
