// The sequencer's clock: milliseconds to ticks at the current tempo, the remainder carried.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using SequencerTiming = Playback;

// A song whose only event lies far ahead, so that it plays on without ending.
Track Silence()
{
    return Track().Event(100000, NoteOnBytes(60)).End();
}

TEST_F(SequencerTiming, TenMillisecondCyclesAtTheDefaultTempo)
{
    Load({Silence()});
    Start(false);
    // q = 500 ms per quarter note, 480 ticks per quarter: 4800 tick-milliseconds per cycle.
    const struct {
        DWORD Ticks, Remainder;
    } expected[] = {{9, 300}, {19, 100}, {28, 400}, {38, 200}, {48, 0}};
    for (const auto& step : expected) {
        Cycle(10);
        EXPECT_EQ(Midi->GetDeltaTime(), step.Ticks);
        EXPECT_EQ(Probe::Remainder(*Midi), step.Remainder) << "at tick " << step.Ticks;
    }
}

TEST_F(SequencerTiming, IrregularCyclesLoseNothing)
{
    Load({Silence()});
    Start(false);
    const DWORD lengths[] = {7, 13, 10, 31, 1, 0, 38};  // 100 ms in all
    for (int round = 0; round < 600; ++round)
        for (DWORD ms : lengths)
            Cycle(ms);
    EXPECT_EQ(Midi->GetDeltaTime(), 600u * 96u);  // one minute: 96 ticks per 100 ms
    EXPECT_EQ(Probe::Remainder(*Midi), 0u);
}

// A tempo change counts from its own tick, within the cycle that reaches it.
TEST_F(SequencerTiming, TempoChangeCountsFromItsOwnTick)
{
    const struct {
        DWORD Tick, Tempo, TicksAfterOne, TicksAfterTwo;
    } cases[] = {
        {0, 1000000, 4, 9},   {0, 250000, 19, 38}, {0, 1500, 3200, 6400},
        {0, 999, 4800, 9600},  // below 1000 us a quarter note: played as 1000 us
        {0, 0, 4800, 9600},   {5, 250000, 14, 33},  // 5 ticks at 500000, the rest of the cycle at
                                                    // 250000
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({Track().Tempo(c.Tick, c.Tempo).Event(100000, NoteOnBytes(60)).End()});
        Start(false);
        Cycle(10);
        EXPECT_EQ(Midi->GetDeltaTime(), c.TicksAfterOne) << "tempo " << c.Tempo << " at " << c.Tick;
        EXPECT_EQ(Midi->GetMusicTempo(), c.Tempo);
        Cycle(10);
        EXPECT_EQ(Midi->GetDeltaTime(), c.TicksAfterTwo) << "tempo " << c.Tempo << " at " << c.Tick;
        StopWhileCycling();
    }
}

// Whole microseconds a quarter note, not whole milliseconds: a minute of song is a minute.
TEST_F(SequencerTiming, TempoIsKeptExactlyOverAMinute)
{
    const struct {
        DWORD Tempo, Ticks;
    } cases[] = {{322581, 89279}, {461538, 62400}, {500000, 57600}, {857143, 33599}};
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({Track().Tempo(0, c.Tempo).Event(1000000, NoteOnBytes(60)).End()});
        Start(false);
        for (int i = 0; i < 6000; ++i)
            Cycle(10);
        EXPECT_EQ(Midi->GetDeltaTime(), c.Ticks) << "tempo " << c.Tempo;
        EXPECT_NEAR(Midi->GetPlayTime(), 60000, 1) << "tempo " << c.Tempo;
        StopWhileCycling();
    }
}

}  // namespace
}  // namespace PlaybackTest
