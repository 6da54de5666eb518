// Stand-ins for the library's seams (docs/seams.md).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "library/debug/vtdebug.h"

namespace Doubles {

// Installed while it lives. Counter readings handed out in order; once used up, each reading is
// 10 more than the last.
struct ScriptedCycles : VantrelSystem::CycleCounter {
    explicit ScriptedCycles(std::initializer_list<std::uint64_t> readings) : Readings(readings)
    {
        VantrelSystem::SetCycleCounter(this);
    }
    ~ScriptedCycles() override { VantrelSystem::SetCycleCounter(nullptr); }
    std::uint64_t Read() override
    {
        Last = Next < Readings.size() ? Readings[Next++] : Last + 10;
        ++Reads;
        return Last;
    }
    std::vector<std::uint64_t> Readings;
    std::size_t Next = 0;
    std::uint64_t Last = 0;
    int Reads = 0;
};

}  // namespace Doubles
