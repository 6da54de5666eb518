// Play and Stop: the device reset before a song, refusals, the stop hand-shake, the notices.
#include "library/support/vterrors.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using VantrelSystem::EVtMidi;
using SequencerPlayStop = Playback;

// The General MIDI System On message, which Play sends before the song.
const Bytes GMSystemOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

Track TwoNotes()
{
    return Track().Event(0, NoteOnBytes(60)).Event(960, NoteOnBytes(61)).End();
}

TEST_F(SequencerPlayStop, PlaySendsGMSystemOnThenTheSongFromTickZero)
{
    Load({TwoNotes()});
    Midi->Play("01", false);
    // Play sends it at once, before any cycle; the song's first note waits for the first cycle.
    EXPECT_EQ(Longs(), std::vector<Bytes>{GMSystemOn});
    EXPECT_TRUE(Midi->Playing());
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
}

TEST_F(SequencerPlayStop, PlayWhilePlayingDoesNothingWhateverTheName)
{
    Load({TwoNotes()});
    Load({Track().Event(0, NoteOnBytes(70)).End()}, "02");
    Start(false);
    // 200 ms in, which is 192 ticks at the default tempo.
    for (int i = 0; i < 20; ++i)
        Cycle(10);
    // A repeated Play is ignored for any name, even an unregistered one: it neither throws nor
    // moves the position.
    for (const char* name : {"01", "02", "not registered"}) {
        EXPECT_NO_THROW(Midi->Play(name, true)) << name;
        EXPECT_EQ(Midi->GetDeltaTime(), 192u) << name;
    }
    // 900 ms more passes tick 960 (1000 ms), where 61 plays and the song ends.
    for (int i = 0; i < 90; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{60, 61}));
    // No second GM System On was sent.
    EXPECT_TRUE(Longs().empty());
    EXPECT_FALSE(Midi->Playing()) << "the first song, not looping, has ended";
}

TEST_F(SequencerPlayStop, PlayOfAnUnknownNameRaisesAndChangesNothing)
{
    try {
        Midi->Play("BGM", false);
        FAIL() << "Play of an unregistered name succeeded";
    } catch (const EVtMidi& e) {
        EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：BGM");
    }
    EXPECT_FALSE(Midi->Playing());
    EXPECT_TRUE(Longs().empty());
}

TEST_F(SequencerPlayStop, StopWaitsForTheThreadThenResetsTheDevice)
{
    Load({TwoNotes()});
    Start(false);
    Cycle(10);
    StopWhileCycling();
    EXPECT_FALSE(Midi->Playing());
    EXPECT_FALSE(Probe::StopRequested(*Midi));
    // After the thread answers, the device reset is the last thing sent.
    EXPECT_EQ(Device->Entries().back().What, Kind::Reset);
    EXPECT_EQ(DispatchEnds(), 1);

    // Play works straight after Stop; its first cycle sends 60 again, after the 60 kept from the
    // first play.
    Midi->Play("01", false);  // idle again at once
    EXPECT_TRUE(Midi->Playing());
    Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{60, 60}));
}

TEST_F(SequencerPlayStop, StopWhileIdleOnlyResetsTheDevice)
{
    Midi->Stop();
    // Stopping an idle component adds only a reset to what the device already held, and posts no
    // end notice.
    ASSERT_EQ(Device->Entries().size(), 2u);
    EXPECT_EQ(Device->Entries()[1].What, Kind::Reset);
    EXPECT_EQ(DispatchEnds(), 0);
}

TEST_F(SequencerPlayStop, LateAnswerToAnEarlierStopDoesNotEndTheNextWait)
{
    Load({TwoNotes()});
    Start(true);
    // As if a Stop had given up waiting: the thread answers with nobody waiting for it.
    Probe::RequestStop(*Midi);
    // The cycle answers the leftover stop request, and the song stops.
    Cycle(10);
    EXPECT_FALSE(Midi->Playing());

    Start(true);
    // This Stop must wait for the answer to its own request.
    StopWhileCycling();
    EXPECT_FALSE(Midi->Playing()) << "Stop returned before the thread answered it";
}

TEST_F(SequencerPlayStop, PlayPostsTheStartNotice)
{
    int starts = 0;
    Midi->SetOnMidiStart([&](TObject* sender) {
        EXPECT_EQ(sender, Midi.get());
        ++starts;
    });
    Load({TwoNotes()});
    Midi->Play("01", true);
    Midi->Play("01", true);  // refused: no second notice
    Platform::DispatchPostedMessages();
    EXPECT_EQ(starts, 1);
}

TEST_F(SequencerPlayStop, StaleEndNoticeDoesNotRewindASongStartedSince)
{
    Load({Track().Event(0, NoteOnBytes(60)).End()});
    Load({TwoNotes()}, "02");
    Start(false);
    Cycle(10);  // the one-note song ends and posts WM_MIDIEND
    ASSERT_FALSE(Midi->Playing());
    Start(false, "02");
    // 100 ms of the second song, which is 96 ticks.
    for (int i = 0; i < 10; ++i)
        Cycle(10);
    // The first song's notice is dispatched only now, while the second song plays, and it leaves
    // that song's position and playing state alone.
    EXPECT_EQ(DispatchEnds(), 1);
    EXPECT_EQ(Midi->GetDeltaTime(), 96u) << "the second song kept its position";
    EXPECT_TRUE(Midi->Playing());
}

}  // namespace
}  // namespace PlaybackTest
