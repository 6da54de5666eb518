// Stand-ins for the game's own seam, the random source (docs/seams.md).
#pragma once
#include <cstdint>
#include <deque>

#include "game/zq_random.h"

namespace Doubles {

// Queued values first, then a fixed pseudo-random sequence; every draw is counted.
class ScriptedRandom : public ZqRandom::RandomSource {
public:
    void Seed(std::uint32_t seed) override { FState = seed; }
    int Next() override
    {
        ++Draws;
        if (!Queue.empty()) {
            const int v = Queue.front();
            Queue.pop_front();
            return v;
        }
        FState = FState * 1103515245u + 12345u;
        return static_cast<int>((FState >> 1) & 0x7FFFFFFF);
    }
    std::deque<int> Queue;
    int Draws = 0;

private:
    std::uint32_t FState = 1;
};

}  // namespace Doubles
