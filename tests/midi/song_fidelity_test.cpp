// Songs played as their files say: nothing rings on after a pause, an end, a fade or a stop; a
// loop end's own tick is kept; a seek chases what the song has at that point; the clock counts
// from each start and takes a stall as a pause.
#include <algorithm>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

constexpr std::uint8_t Marker = 0x06;

bool Contains(const std::vector<DWORD>& words, DWORD word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The pedal goes down, then two notes; the song ends after two seconds.
Track PedalSong()
{
    return Track()
        .Event(0, {0xB0, 64, 127})
        .Event(0, NoteOnBytes(60))
        .Event(0, NoteOnBytes(64))
        .Event(1920, {0x80, 60, 0})
        .End();
}

class SongFidelity : public Playback {
protected:
    void Run(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
            Cycle(10);
    }
};

TEST_F(SongFidelity, NothingRingsOnWhenTheSongLetsGo)
{
    const struct Case {
        const char* What;
        std::function<void()> Act;
    } cases[] = {
        {"a pause", [this] { Midi->Pause(); }},
        {"the song's end", [this] { Run(210); }},
        {"a fade's end",
         [this] {
             Midi->SetFadeOut(100);
             Run(12);
         }},
        {"a stop", [this] { StopWhileCycling(); }},
    };
    for (const Case& c : cases) {
        Midi->DeleteAllData();
        Load({PedalSong()});
        Start(false);
        Run(2);
        Device->Clear();
        c.Act();
        const std::vector<DWORD> words = Shorts();
        EXPECT_TRUE(Contains(words, Word(0x80, 64))) << c.What << ": a note left sounding";
        EXPECT_TRUE(Contains(words, Word(0xB0, 64, 0))) << c.What << ": the pedal left down";
        if (Midi->Playing())
            StopWhileCycling();
        DispatchEnds();
    }
}

TEST_F(SongFidelity, ResumePutsThePedalBackBeforeTheNextNote)
{
    Load({Track()
              .Event(0, {0xB0, 64, 100})
              .Event(0, NoteOnBytes(60))
              .Event(480, NoteOnBytes(62))
              .End(480)});
    Start(false);
    Run(10);
    Midi->Pause();
    Device->Clear();
    Midi->Resume();
    Run(50);
    const std::vector<DWORD> words = Shorts();
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], Word(0xB0, 64, 100));
    EXPECT_EQ(words[1], Word(0x90, 62, 100));
}

// The loop end's tick bends back and lets the pedal go before the jump; its note-on is the next
// turn's business. At the jump the pedal becomes the loop start's (down, from before the start).
TEST_F(SongFidelity, TheLoopEndsOwnTickIsKeptAndTheStartsStateComesBack)
{
    Load({Track()
              .Event(0, {0xB0, 64, 127})
              .Text(480, Marker, "RepeatStart")
              .Event(0, NoteOnBytes(60))
              .Event(240, {0xE0, 0, 0x50})
              .Event(240, {0x80, 60, 0})
              .Event(480, {0xE0, 0, 0x40})
              .Event(0, {0xB0, 64, 0})
              .Event(0, NoteOnBytes(62))
              .Text(0, Marker, "RepeatEnd")
              .End()});
    Start(true);
    Run(149);  // to tick 1430
    Device->Clear();
    Run(1);  // reaches 1440: the end
    const std::vector<DWORD> words = Shorts();
    const std::vector<DWORD> expected = {Word(0xE0, 0, 0x40), Word(0xB0, 64, 0),
                                         Word(0xB0, 64, 127)};
    ASSERT_GE(words.size(), expected.size());
    EXPECT_EQ(std::vector<DWORD>(words.begin(), words.begin() + 3), expected);
    EXPECT_FALSE(Contains(words, Word(0x90, 62, 100))) << "the end's note-on";
    Run(1);
    EXPECT_TRUE(Contains(Shorts(), Word(0x90, 60, 100))) << "the next turn";
}

// Each way a song resets the device starts the chase afresh: GM System On, GS reset, XG System On.
TEST_F(SongFidelity, ASeekChasesFromTheSongsLastReset)
{
    const struct Case {
        const char* What;
        Bytes Block;  // after F0
    } cases[] = {
        {"GM System On", {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"GS reset", {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
        {"XG System On", {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
    };
    for (const Case& c : cases) {
        Midi->DeleteAllData();
        Load({Track()
                  .Event(0, {0xB0, 10, 0})
                  .Event(0, {0xE0, 0, 0x48})
                  .Event(0, {0xC0, 40})
                  .SysEx(480, 0xF0, c.Block)
                  .Event(0, {0xB0, 91, 20})
                  .Event(480, NoteOnBytes(60))
                  .End(960)});
        Start(false);
        Run(3);
        Device->Clear();
        Midi->Seek(1200);
        const std::vector<DWORD> words = Shorts();
        EXPECT_FALSE(Contains(words, Word(0xB0, 10, 0))) << c.What << ": pan from before it";
        EXPECT_FALSE(Contains(words, Word(0xE0, 0, 0x48))) << c.What << ": bend from before it";
        EXPECT_FALSE(Contains(words, Word(0xC0, 40))) << c.What << ": program from before it";
        EXPECT_TRUE(Contains(words, Word(0xB0, 91, 20))) << c.What << ": what came after it";
        const std::vector<Bytes> blocks = Longs();
        ASSERT_EQ(blocks.size(), 2u) << c.What << ": the component's reset, then the song's";
        Run(1);
        EXPECT_EQ(Snapshot(0).Program, 0) << c.What << ": the monitor follows the reset";
        StopWhileCycling();
    }
}

TEST_F(SongFidelity, ParameterDataIsChasedInTheSongsOrder)
{
    const struct Case {
        const char* What;
        Bytes First, Second;
    } cases[] = {
        {"coarse then fine", {0xB0, 6, 12}, {0xB0, 38, 50}},
        {"fine then coarse", {0xB0, 38, 50}, {0xB0, 6, 12}},
    };
    for (const Case& c : cases) {
        Midi->DeleteAllData();
        Load({Track()
                  .Event(0, {0xB0, 101, 0})
                  .Event(0, {0xB0, 100, 0})
                  .Event(0, c.First)
                  .Event(0, c.Second)
                  .Event(960, NoteOnBytes(60))
                  .End(480)});
        Start(false);
        Run(1);
        Device->Clear();
        Midi->Seek(500);
        std::vector<DWORD> data;
        for (DWORD w : Shorts())
            if ((w & 0xFF) == 0xB0 && (((w >> 8) & 0xFF) == 6 || ((w >> 8) & 0xFF) == 38))
                data.push_back(w);
        const std::vector<DWORD> expected = {Word(0xB0, c.First[1], c.First[2]),
                                             Word(0xB0, c.Second[1], c.Second[2])};
        EXPECT_EQ(data, expected) << c.What;
        StopWhileCycling();
    }
}

// Each way into playing counts the song's time from the call, not from the previous cycle.
TEST_F(SongFidelity, TimeCountsFromEachStart)
{
    const struct Case {
        const char* What;
        std::function<void()> Start;
    } cases[] = {
        {"Play", [this] { Midi->Play("01", false); }},
        {"Resume",
         [this] {
             Midi->Play("01", false);
             Run(1);
             Midi->Pause();
             Run(1);
             Clock.Advance(7);
             Midi->Seek(0);
             Midi->Resume();
         }},
        {"Seek",
         [this] {
             Midi->Play("01", false);
             Run(1);
             Clock.Advance(7);
             Midi->Seek(0);
         }},
    };
    Load({Track().Event(100000, NoteOnBytes(60)).End()});
    for (const Case& c : cases) {
        Run(1);
        Clock.Advance(7);
        c.Start();
        Cycle(3);
        EXPECT_EQ(Midi->GetDeltaTime(), 2u) << c.What << ": 3 ms since the call, not 10";
        StopWhileCycling();
    }
}

TEST_F(SongFidelity, AStallGoesOnFromWhereTheSongWas)
{
    Load({Track().Event(100000, NoteOnBytes(60)).End()});
    Start(false);
    Run(50);
    EXPECT_EQ(Midi->GetDeltaTime(), 480u);
    Cycle(3000);  // the process was stopped for three seconds
    EXPECT_EQ(Midi->GetDeltaTime(), 489u) << "one cycle's worth, no catching up";
    Run(50);
    EXPECT_EQ(Midi->GetDeltaTime(), 969u) << "then at the song's pace";
}

}  // namespace
}  // namespace PlaybackTest
