// Pause and Resume: the position and clock held, notes released, and what ends a pause.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using PlayerPause = Playback;

// Notes 60, 61, 62 at 0, 500 and 1000 ms; the end at 1500 ms.
Track ThreeNotes()
{
    return Track()
        .Event(0, NoteOnBytes(60))
        .Event(480, NoteOnBytes(61))
        .Event(480, NoteOnBytes(62))
        .End(480);
}

// Pausing at 300 ms releases note 60 and freezes the position and clock, while immediate messages
// still go out. After Resume, note 61, due at 500 ms, comes on the 20th cycle, 200 ms later,
// because the paused second is not counted.
TEST_F(PlayerPause, HoldsThePositionAndSendsNoSongNotes)
{
    Load({ThreeNotes()});
    Start(false);
    for (int i = 0; i < 30; ++i)
        Cycle(10);
    Device->Clear();
    Midi->Pause();
    EXPECT_TRUE(Midi->GetPaused());
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x80, 60)}) << "the sounding note is released";

    Midi->NoteOn(5, 70, 90, 50);
    for (int i = 0; i < 100; ++i)
        Cycle(10);
    // 288 ticks are 300 ms at 480 ticks per 500 ms.
    EXPECT_EQ(Midi->GetDeltaTime(), 288u);
    EXPECT_EQ(Midi->GetPlayTime(), 300u);
    EXPECT_EQ(Shorts(), (std::vector<DWORD>{Word(0x80, 60), Word(0x95, 70, 90), Word(0x85, 70)}))
        << "immediate messages still go out";

    Midi->Resume();
    EXPECT_FALSE(Midi->GetPaused());
    Device->Clear();
    // 19 cycles reach 490 ms of song time, just short of note 61.
    for (int i = 0; i < 19; ++i)
        Cycle(10);
    EXPECT_TRUE(NotesOn().empty());
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{61}) << "the paused second did not count";
    EXPECT_EQ(Midi->GetPlayTime(), 500u);
}

// A seek while paused moves the position to 1000 ms but sends nothing until Resume, whose first
// cycle strikes note 62.
TEST_F(PlayerPause, SeekWhilePausedMovesThePositionAndStaysPaused)
{
    Load({ThreeNotes()});
    Start(false);
    for (int i = 0; i < 30; ++i)
        Cycle(10);
    Midi->Pause();
    Midi->Seek(1000);
    EXPECT_TRUE(Midi->GetPaused());
    EXPECT_EQ(Midi->GetPlayTime(), 1000u);
    Device->Clear();
    for (int i = 0; i < 50; ++i)
        Cycle(10);
    EXPECT_TRUE(NotesOn().empty());
    Midi->Resume();
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{62});
}

// Stop and Play each end a pause and each end the song that was held, so the end count rises to
// one and then two; Play then starts again from tick 0.
TEST_F(PlayerPause, StopAndPlayEndThePause)
{
    Load({ThreeNotes()});
    Start(false);
    Cycle(10);
    Midi->Pause();
    Midi->Stop();
    EXPECT_FALSE(Midi->GetPaused());
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);

    Start(false);
    for (int i = 0; i < 60; ++i)
        Cycle(10);
    Midi->Pause();
    Midi->Play("01", false);
    EXPECT_FALSE(Midi->GetPaused());
    EXPECT_TRUE(Midi->Playing());
    EXPECT_EQ(Midi->GetDeltaTime(), 0u) << "the song starts again from its start";
    EXPECT_EQ(DispatchEnds(), 2) << "the held song ended";
    Device->Clear();
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
}

// Pause with no song playing, and Resume while not paused, change nothing; the song still starts
// at note 60.
TEST_F(PlayerPause, WithoutASongThereIsNothingToPause)
{
    Load({ThreeNotes()});
    Midi->Pause();
    EXPECT_FALSE(Midi->GetPaused());
    Start(false);
    Midi->Resume();  // not paused: nothing changes
    EXPECT_FALSE(Midi->GetPaused());
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
}

}  // namespace
}  // namespace PlaybackTest
