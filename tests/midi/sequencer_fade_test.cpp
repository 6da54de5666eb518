// Fade-out: the volume messages every 32nd cycle, the end of the fade, lengths that start none.
#include <climits>
#include <cstdlib>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using SequencerFade = Playback;

Track Silence()
{
    return Track().Event(100000, NoteOnBytes(60)).End();
}

std::vector<DWORD> VolumeMessages(const std::vector<DWORD>& words)
{
    std::vector<DWORD> volumes;
    for (DWORD w : words)
        if ((w & 0xF0) == 0xB0 && ((w >> 8) & 0xFF) == 7)
            volumes.push_back(w);
    return volumes;
}

TEST_F(SequencerFade, FadeEndsWhenItsTimeRunsOut)
{
    const struct {
        int Length;
        int Cycles;
    } cases[] = {{100, 10}, {95, 10}, {101, 11}};
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({Silence()});
        Start(false);
        Midi->SetFadeOut(c.Length);
        for (int i = 1; i < c.Cycles; ++i)
            Cycle(10);
        EXPECT_TRUE(Midi->Playing()) << "fade of " << c.Length << " ms";
        EXPECT_TRUE(Midi->Fading()) << "fade of " << c.Length << " ms";
        Device->Clear();
        Cycle(10);
        EXPECT_FALSE(Midi->Playing()) << "fade of " << c.Length << " ms";
        EXPECT_FALSE(Midi->Fading()) << "fade of " << c.Length << " ms";
        EXPECT_TRUE(Device->Entries().empty())
            << "with no note sounding, the end of a fade sends nothing";
        Ends = 0;
        EXPECT_EQ(DispatchEnds(), 1) << "fade of " << c.Length << " ms";
    }
}

TEST_F(SequencerFade, FadeAndSongEndingInOneCycleAreOneEnd)
{
    Load({Track().Event(96, NoteOnBytes(60)).End()});  // the last event falls due at 100 ms
    Start(false);
    Midi->SetFadeOut(100);
    for (int i = 0; i < 10; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);
}

TEST_F(SequencerFade, VolumesGoOutEvery32ndCycleScaledFromTheSongsOwnVolumes)
{
    // Channel 2 at volume 80; the song's own volume change to 30 at 500 ms comes during the
    // fade: it is heard scaled (cycle 48) and becomes the base the fade scales (cycle 64).
    Load({Track()
              .Event(0, {0xB2, 7, 80})
              .Event(480, {0xB2, 7, 30})
              .Event(100000, NoteOnBytes(60))
              .End()});
    Start(false);
    Cycle(10);
    Midi->SetFadeOut(1000);
    Device->Clear();
    std::vector<std::vector<DWORD>> perCycle;
    for (int i = 0; i < 70; ++i) {
        const size_t before = Shorts().size();
        Cycle(10);
        const std::vector<DWORD> all = Shorts();
        perCycle.push_back(VolumeMessages(std::vector<DWORD>(all.begin() + before, all.end())));
    }
    // What each fade cycle sends: the others' volume, then channel 2's. A factor that falls by
    // 0.01 a cycle in single precision gives 0.99, 0.6700003, 0.51000047 and 0.35000062 there.
    const struct Step {
        int Cycle, Others, Channel2;
    } steps[] = {{0, 99, 79}, {32, 67, 53}, {48, -1, 15}, {64, 35, 10}};
    for (int i = 0; i < 70; ++i) {
        const Step* step = nullptr;
        for (const Step& s : steps)
            step = s.Cycle == i ? &s : step;
        std::vector<DWORD> expected;
        if (step && step->Others < 0) {
            expected.push_back(Word(0xB2, 7, static_cast<std::uint8_t>(step->Channel2)));
        } else if (step) {
            for (int channel = 0; channel < 16; ++channel)
                expected.push_back(
                    Word(static_cast<std::uint8_t>(0xB0 + channel), 7,
                         static_cast<std::uint8_t>(channel == 2 ? step->Channel2 : step->Others)));
        }
        EXPECT_EQ(perCycle[i], expected) << "fade cycle " << i;
    }
    EXPECT_EQ(Probe::Channel(*Midi, 2).Volume, 80);
    EXPECT_EQ(Snapshot(2).Volume, 80);
}

// Lengths the cycle does not divide: a volume step every 32nd cycle down to the last one due, then,
// in the cycle the time runs out, the sounding note let go and nothing more.
TEST_F(SequencerFade, StepsRunToTheLastOneDueThenTheNotesAreLetGo)
{
    const struct {
        int Length;
        DWORD CycleMs;
        std::vector<std::pair<int, int>> Steps;  // (cycle, counted from 1; every channel's volume)
        int EndCycle;
    } cases[] = {
        {1000, 7, {{1, 99}, {33, 76}, {65, 54}, {97, 32}, {129, 9}}, 143},
        {640, 3, {{1, 99}, {33, 84}, {65, 69}, {97, 54}, {129, 39}, {161, 24}, {193, 9}}, 214},
        // The 33rd cycle would step, but it is past the fade's end: the factor is below 0.
        {325, 10, {{1, 96}}, 33},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({Track().Event(0, NoteOnBytes(60)).Event(100000, NoteOnBytes(61)).End()});
        Start(false);
        Cycle(c.CycleMs);  // note 60 sounds before the fade starts
        Midi->SetFadeOut(c.Length);
        for (int cycle = 1; cycle <= c.EndCycle + 2; ++cycle) {
            Device->Clear();
            Cycle(c.CycleMs);
            std::vector<DWORD> expected;
            for (const auto& [at, volume] : c.Steps)
                for (int channel = 0; at == cycle && channel < 16; ++channel)
                    expected.push_back(Word(static_cast<std::uint8_t>(0xB0 + channel), 7,
                                            static_cast<std::uint8_t>(volume)));
            if (cycle == c.EndCycle)
                expected.push_back(Word(0x80, 60));
            EXPECT_EQ(Shorts(), expected) << "fade of " << c.Length << " ms in " << c.CycleMs
                                          << " ms cycles, cycle " << cycle;
            EXPECT_EQ(Midi->Playing(), cycle < c.EndCycle) << "fade of " << c.Length << " ms";
        }
        Ends = 0;
        EXPECT_EQ(DispatchEnds(), 1) << "fade of " << c.Length << " ms";
    }
}

TEST_F(SequencerFade, LengthsThatStartNoFade)
{
    Load({Silence()});
    const struct {
        const char* What;
        int Length;
        bool SetWhileIdle;
    } cases[] = {{"zero", 0, false},
                 {"negative", -5, false},
                 {"most negative", INT_MIN, false},
                 {"set while idle", 50, true}};
    for (const auto& c : cases) {
        if (c.SetWhileIdle)
            Midi->SetFadeOut(c.Length);
        Start(false);
        if (!c.SetWhileIdle)
            Midi->SetFadeOut(c.Length);
        for (int i = 0; i < 100; ++i)
            Cycle(10);
        EXPECT_TRUE(Midi->Playing()) << c.What;
        EXPECT_TRUE(VolumeMessages(Shorts()).empty()) << c.What;
        StopWhileCycling();
    }
}

TEST_F(SequencerFade, SecondFadeWhileOneRunsChangesNothing)
{
    Load({Silence()});
    Start(false);
    Midi->SetFadeOut(200);
    Cycle(10);
    Midi->SetFadeOut(20);
    for (int i = 1; i < 19; ++i)
        Cycle(10);
    EXPECT_TRUE(Midi->Playing()) << "the first fade of 200 ms still runs";
    Cycle(10);
    EXPECT_FALSE(Midi->Playing());
}

TEST_F(SequencerFade, StopCancelsTheFade)
{
    Load({Silence()});
    Start(false);
    Midi->SetFadeOut(100);
    StopWhileCycling();
    EXPECT_FALSE(Midi->Fading());
    Midi->SetFadeOut(1000);  // accepted: no fade is running any more
    Start(false);
    Midi->SetFadeOut(50);
    for (int i = 0; i < 5; ++i)
        Cycle(10);
    EXPECT_FALSE(Midi->Playing());
}

}  // namespace
}  // namespace PlaybackTest
