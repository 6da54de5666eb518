// Direction tables and frame pacing.
#include <vector>

#include "tests/game/zq_main_fixture.h"

using namespace Platform;

namespace StartedGame {
namespace {

TEST(DirectionTables, DirectionTablesHoldTheShortTurnValues)
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->FillDirectionTables();
    const int cosines[16] = {16, 14, 11, 6, 0, -6, -11, -14, -15, -14, -11, -6, 0, 6, 11, 14};
    const int sines[16] = {0, 6, 11, 14, 15, 14, 11, 6, 0, -6, -11, -14, -15, -14, -11, -6};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(form->CosTable[i], cosines[i]) << "direction " << i;
        EXPECT_EQ(form->SinTable[i], sines[i]) << "direction " << i;
    }
}

TEST(FramePacing, RemainingTimeIsTakenModuloTheTimerWrap)
{
    struct Case {
        DWORD Now, Last, Remaining;
    } const cases[] = {
        {36, 0, 1},
        {37, 0, 0},
        {100, 0, 0},
        {1000, 1000, 37},
        {0x00000010u, 0xFFFFFFF0u, 5},  // 32 ms across the wrap
        {0x00000015u, 0xFFFFFFF0u, 0},  // 37 ms across the wrap
        {0xFFFFFFF0u, 0x00000010u,
         0},  // a reading "before" the last one is a long wait, not a stall
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameTimeRemaining(c.Now, c.Last), c.Remaining) << c.Now << " after " << c.Last;
    }
}

// A clock that stands still between sleeps, counts its readings, and whose sleeps may show up to
// `Shortfall` ms less on the clock than asked (a coarse timer seen just before its tick).
class CoarseClock : public ClockSource {
public:
    DWORD Now() override
    {
        ++Readings;
        return Time;
    }
    void SleepFor(DWORD milliseconds) override
    {
        Sleeps.push_back(milliseconds);
        Time += milliseconds > Shortfall ? milliseconds - Shortfall : 1;
    }
    DWORD Time = 0;
    DWORD Shortfall = 0;
    int Readings = 0;
    std::vector<DWORD> Sleeps;
};

class FramePacingWait : public StartedGameTest {};

TEST_F(FramePacingWait, WaitSleepsToTheDeadlineAndNeverStartsAFrameEarly)
{
    struct Case {
        const char* Name;
        DWORD Last, Elapsed, Shortfall;
        std::vector<DWORD> Sleeps;
        DWORD FrameAfter;  // LastFrameTime - Last after the wait
    } const cases[] = {
        {"36 ms gone", 5000, 36, 0, {1}, 37},
        {"a frame just begun", 5000, 0, 0, {37}, 37},
        {"100 ms gone: at once", 5000, 100, 0, {}, 100},
        {"exactly 37 ms gone", 5000, 37, 0, {}, 37},
        {"a short wake-up is slept off", 5000, 10, 1, {27, 1}, 37},
    };
    Form = std::make_unique<TForm1>(nullptr);
    for (const Case& c : cases) {
        CoarseClock clock;
        clock.Time = c.Last + c.Elapsed;
        clock.Shortfall = c.Shortfall;
        SetClockSource(&clock);
        LastFrameTime = c.Last;
        Form->WaitForFrame();
        SetClockSource(&Clock);
        EXPECT_EQ(clock.Sleeps, c.Sleeps) << c.Name;
        EXPECT_EQ(LastFrameTime - c.Last, c.FrameAfter) << c.Name;
        // Per sleep one reading to decide and one to measure the sleep, then one to see the
        // deadline reached and the fresh frame start: the wait never polls.
        EXPECT_EQ(clock.Readings, 2 * static_cast<int>(c.Sleeps.size()) + 2) << c.Name;
    }
}

TEST_F(FramePacingWait, NextFrameIs37MsAfterTheFreshReading)
{
    Form = std::make_unique<TForm1>(nullptr);
    LastFrameTime = 6000;
    Clock.Time = 6100;
    Form->WaitForFrame();
    EXPECT_EQ(LastFrameTime, 6101u);
    const DWORD start = LastFrameTime;
    Form->WaitForFrame();
    EXPECT_GE(LastFrameTime - start, FrameInterval);
    EXPECT_LE(LastFrameTime - start, FrameInterval + 2);
}

TEST_F(FramePacingWait, WaitRunsAcrossTheTimerWrap)
{
    Form = std::make_unique<TForm1>(nullptr);
    LastFrameTime = 0xFFFFFFF0u;
    Clock.Time = 0xFFFFFFF8u;  // 8 ms gone
    Form->WaitForFrame();
    EXPECT_GE(LastFrameTime - 0xFFFFFFF0u, FrameInterval);
    EXPECT_LE(LastFrameTime - 0xFFFFFFF0u, FrameInterval + 2);
    EXPECT_LT(LastFrameTime, 0x100u);
}

}  // namespace
}  // namespace StartedGame
