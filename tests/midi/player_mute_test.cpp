// Channel mute: a muted channel's notes are held back, its other messages are not.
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

TEST_F(PlayerMute, MutedChannelKeepsItsStateButSoundsNoNotes)
{
    Load({TwoChannels()});
    Start(false);
    for (int i = 0; i < 25; ++i)
        Cycle(10);
    Device->Clear();
    Midi->SetChannelMute(1, true);
    EXPECT_EQ(Shorts(), std::vector<DWORD>{Word(0x81, 70)}) << "its sounding note ends at once";

    Device->Clear();
    for (int i = 0; i < 50; ++i)
        Cycle(10);
    EXPECT_EQ(Shorts(), (std::vector<DWORD>{Word(0x90, 61, 100), Word(0xB1, 7, 80)}));

    Midi->SetChannelMute(1, false);
    Device->Clear();
    for (int i = 0; i < 30; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{62, 72}));
}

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

TEST_F(PlayerMute, MuteLastsIntoTheNextSong)
{
    Load({TwoChannels()});
    Midi->SetChannelMute(0, true);
    Start(false);
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{70});
}

}  // namespace
}  // namespace PlaybackTest
