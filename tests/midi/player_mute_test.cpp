// Channel and track mute, and solo: a silenced channel's or track's notes are held back, its
// other messages are not.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using PlayerMute = Playback;

// Channels 0 and 1 strike a note each at 0, 500 and 1000 ms; channel 1 changes its volume too.
Track TwoChannels()
{
    return Track()
        .Event(0, NoteOnBytes(60, 100, 0))
        .Event(0, NoteOnBytes(70, 100, 1))
        .Event(480, NoteOnBytes(61, 100, 0))
        .Event(0, {0xB1, 7, 80})
        .Event(0, NoteOnBytes(71, 100, 1))
        .Event(480, NoteOnBytes(62, 100, 0))
        .Event(0, NoteOnBytes(72, 100, 1))
        .End(480);
}

// Muting channel 1 at 250 ms ends its note 70 at once. Until it is unmuted, its note 71 is held
// back while its volume change and channel 0's notes still go out. After unmuting, its 1000 ms
// note plays.
TEST_F(PlayerMute, MutedChannelKeepsItsStateButSoundsNoNotes)
{
    Load({TwoChannels()});
    Start(false);
    // 25 cycles are 250 ms, while notes 60 and 70 both sound.
    for (int i = 0; i < 25; ++i)
        Cycle(10);
    Device->Clear();
    Midi->SetChannelMute(1, true);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x81, 70)}) << "its sounding note ends at once";

    Device->Clear();
    // 50 cycles carry play to 750 ms, past the events at 500 ms.
    for (int i = 0; i < 50; ++i)
        Cycle(10);
    EXPECT_EQ(Shorts(), (std::vector<DWORD>{Word(0x90, 61, 100), Word(0xB1, 7, 80)}));

    Midi->SetChannelMute(1, false);
    Device->Clear();
    // 30 more cycles reach 1050 ms, past the notes at 1000 ms.
    for (int i = 0; i < 30; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{62, 72}));
}

// Channel numbers outside 0 to 15 send nothing and mute nothing, so both notes at 500 ms still
// play.
TEST_F(PlayerMute, ChannelsOutsideTheSixteenAreIgnored)
{
    Load({TwoChannels()});
    Start(false);
    Cycle(10);
    Device->Clear();
    for (int channel : {-1, 16, 1000})
        Midi->SetChannelMute(channel, true);
    EXPECT_TRUE(Device->Entries().empty());
    for (int i = 0; i < 50; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{61, 71}));
}

// A mute set before the song starts applies from its first cycle, so only channel 1's note 70
// sounds.
TEST_F(PlayerMute, MuteLastsIntoTheNextSong)
{
    Load({TwoChannels()});
    Midi->SetChannelMute(0, true);
    Start(false);
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{70});
}

// A conductor track (tempo, marker) and two tracks on the same channel: track 1 strikes 60, 61
// and 62 at 0, 500 and 1000 ms; track 2 strikes 70, 71 and 72 and sets the volume at 500 ms.
class PlayerTrackMute : public Playback {
protected:
    void LoadThreeTracks()
    {
        Load({Track().Tempo(0, 500000).Text(0, 0x06, "intro").End(1440),
              Track()
                  .Event(0, NoteOnBytes(60))
                  .Event(480, NoteOnBytes(61))
                  .Event(480, NoteOnBytes(62))
                  .End(480),
              Track()
                  .Event(0, NoteOnBytes(70))
                  .Event(480, {0xB0, 7, 80})
                  .Event(0, NoteOnBytes(71))
                  .Event(480, NoteOnBytes(72))
                  .End(480)});
    }
};

// Only notes are held back: track 2's volume change goes out exactly once in every row, even when
// track 2 is muted or left outside the solo. The conductor has no notes, so muting it changes
// nothing, while soloing only it silences both note tracks; track numbers the song lacks are
// ignored.
TEST_F(PlayerTrackMute, TracksMutedOrLeftOutOfASoloSoundNoNotes)
{
    const std::vector<int> both{60, 70, 61, 71, 62, 72}, first{60, 61, 62}, second{70, 71, 72};
    const struct {
        const char* What;
        std::vector<std::pair<int, bool>> Mutes, Solos;  // (track, on), in the order set
        std::vector<int> Notes;
    } cases[] = {
        {"nothing set", {}, {}, both},
        {"track 2 muted", {{2, true}}, {}, first},
        {"track 1 muted", {{1, true}}, {}, second},
        {"the conductor muted", {{0, true}}, {}, both},
        {"muted and heard again", {{2, true}, {2, false}}, {}, both},
        {"track 1 soloed", {}, {{1, true}}, first},
        {"both soloed", {}, {{1, true}, {2, true}}, both},
        {"the conductor soloed", {}, {{0, true}}, {}},
        {"solo taken back", {}, {{1, true}, {1, false}}, both},
        {"soloed and muted", {{2, true}}, {{2, true}}, {}},
        {"tracks the song does not have", {{-1, true}, {3, true}, {1000, true}}, {{3, true}}, both},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        LoadThreeTracks();
        // Mutes and solos are set after Play but before any cycle, so they already cover the notes
        // at tick 0.
        Midi->Play("01", false);
        for (const auto& [track, on] : c.Mutes)
            Midi->SetTrackMute(track, on);
        for (const auto& [track, on] : c.Solos)
            Midi->SetTrackSolo(track, on);
        Device->Clear();
        // 150 cycles cover the 1500 ms song, and the loop stops early once the song has ended.
        for (int i = 0; i < 150 && Midi->Playing(); ++i)
            Cycle(10);
        EXPECT_EQ(NotesOn(), c.Notes) << c.What;
        const auto shorts = Shorts();
        EXPECT_EQ(std::count(shorts.begin(), shorts.end(), Word(0xB0, 7, 80)), 1) << c.What;
    }
}

// Muting track 2 ends only its note 70, although track 1's note 60 sounds on the same channel.
// Each Start clears every mute and solo, so both tracks' first notes sound again.
TEST_F(PlayerTrackMute, MutedTrackEndsItsNotesAndEachSongStartsWithAllTracks)
{
    LoadThreeTracks();
    Start(false);
    Cycle(10);
    Device->Clear();
    Midi->SetTrackMute(2, true);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x80, 70)}) << "track 1's note 60 sounds on";
    for (int i = 0; i < 150 && Midi->Playing(); ++i)
        Cycle(10);

    Start(false);
    Midi->SetTrackSolo(1, true);
    Midi->SetTrackMute(1, true);
    // Stop ends the song while track 1 is soloed and muted; the next Start does not keep these
    // settings.
    Midi->Stop();
    Midi->SetTrackSolo(2, true);  // no song plays: nothing to set
    Start(false);
    Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{60, 70}));
}

}  // namespace
}  // namespace PlaybackTest
