// Sleeping to a deadline on the millisecond clock: the real one and the default of a stand-in.
#include <gtest/gtest.h>

#include "platform/core/clock.h"

using namespace Platform;

namespace {

// Deadlines ahead, due now, and just passed (which must not be taken as 49 days ahead).
constexpr struct {
    const char* Name;
    int Ahead;
} Deadlines[] = {{"1 ms ahead", 1}, {"20 ms ahead", 20}, {"now", 0}, {"10 ms ago", -10}};

TEST(Clock, SleepUntilNeverWakesBeforeItsDeadline)
{
    for (const auto& d : Deadlines) {
        const DWORD start = timeGetTime();
        const DWORD deadline = start + static_cast<DWORD>(d.Ahead);
        SleepUntil(deadline);
        const DWORD slept = timeGetTime() - start;
        EXPECT_GE(static_cast<int>(slept), d.Ahead) << d.Name;
        EXPECT_LT(slept, 1000u) << d.Name;
    }
}

TEST(Clock, StandInSleepsUntilTheDeadlineThroughSleepFor)
{
    for (const auto& d : Deadlines) {
        ManualClock clock(0xFFFFFFF8u);  // the deadlines ahead lie across the wrap
        clock.SleepUntil(0xFFFFFFF8u + static_cast<DWORD>(d.Ahead));
        EXPECT_EQ(clock.Now() - 0xFFFFFFF8u, static_cast<DWORD>(d.Ahead > 0 ? d.Ahead : 0))
            << d.Name;
    }
}

}  // namespace
