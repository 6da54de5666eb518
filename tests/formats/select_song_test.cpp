// Choosing another song of an XMI collection under its registered name.
#include <gtest/gtest.h>

#include "library/midi/vtmidi.h"
#include "library/support/vtautoptr.h"
#include "library/support/vterrors.h"
#include "tests/formats/format_builder.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using FormatBuilder::Bytes;
using FormatBuilder::Xmi;
using VantrelSystem::EVtMidi;

namespace {

// Three songs, each one note of its own: 60, 61, 62.
Bytes Collection()
{
    // Each song comes from its own builder and differs from the others only in the value passed as
    // Note's second argument, so that value tells which song is loaded.
    auto song = [](int note) {
        Xmi xmi;
        xmi.Note(0, note, 100, 60).Delay(120).End();
        return xmi;
    };
    return FormatBuilder::XmiFile({song(60), song(61), song(62)});
}

// Scans the short messages in stored order and returns the first data byte of the first note-on on
// any channel: a status of 0x93 masked with 0xF0 gives 0x90 and matches. It returns -1 when the
// song holds no note-on.
int FirstNote(const TVantrelMidiData* song)
{
    for (const TShortMessage& m : song->ShortMessages)
        if ((m.Status & 0xF0) == 0x90)
            return m.Data1;
    return -1;
}

// Each test gets a fresh TVantrelMidi with the three-song collection registered under "songs".
class SelectSong : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bytes file = Collection();
        Midi.CreateDataFromMemory("songs", file.data(), file.size());
    }
    TVantrelMidi Midi{nullptr};
};

TEST_F(SelectSong, PicksEachSongOfTheFileInTurn)
{
    // Before any selection the name gives song 0, so its note is 60.
    EXPECT_EQ(FirstNote(Midi.GetSMFData("songs")), 60) << "the first is loaded";
    EXPECT_EQ(Midi.GetSMFData("songs")->SongCount(), 3);
    // The order 2, 0, 1 moves both backwards and forwards, and each pass asks for a song other
    // than the loaded one. The expected note is 60 plus the index, so index 2 gives 62.
    for (int index : {2, 0, 1}) {
        Midi.SelectSong("songs", index);
        const TVantrelMidiData* song = Midi.GetSMFData("songs");
        EXPECT_EQ(FirstNote(song), 60 + index) << index;
        EXPECT_EQ(song->SongIndex(), index);
        EXPECT_EQ(song->SongCount(), 3);
    }
}

TEST_F(SelectSong, TheSongAlreadyLoadedStaysAsItIs)
{
    Midi.SelectSong("songs", 1);
    const TVantrelMidiData* song = Midi.GetSMFData("songs");
    // Selecting the index that is already loaded must return the same data object, not a reloaded
    // copy.
    Midi.SelectSong("songs", 1);
    EXPECT_EQ(Midi.GetSMFData("songs"), song);
}

TEST_F(SelectSong, AnIndexTheFileDoesNotHoldChangesNothing)
{
    const TVantrelMidiData* song = Midi.GetSMFData("songs");
    for (int index : {3, -1}) {
        try {
            Midi.SelectSong("songs", index);
            ADD_FAILURE() << index << " was taken";
        } catch (const EVtMidi& e) {
            EXPECT_EQ(e.Name(), "songs") << "a song from memory is named by its data name";
            EXPECT_EQ(e.Reason(), "songs: no song of that number in the file: song " +
                                      std::to_string(index) + " asked for, the file holds 3");
        }
        EXPECT_EQ(Midi.GetSMFData("songs"), song);
    }
}

TEST_F(SelectSong, AnUnknownNameIsTheRegistrysError)
{
    try {
        Midi.SelectSong("other", 0);
        ADD_FAILURE() << "an unknown name was taken";
    } catch (const EVtMidi& e) {
        EXPECT_EQ(e.Kind(), VantrelSystem::TVtMidiErrorKind::NoSuchData);
    }
}

// A MUS, an RIFF MIDI or a Standard MIDI File holds one song: 0 is it, nothing else is.
TEST_F(SelectSong, OneSongFilesHoldOnlySongZero)
{
    const Bytes mus = FormatBuilder::Mus().Play(0, 60, 100).Finish().File();
    const Bytes smf = SmfBuilder::File(0, 96, {SmfBuilder::Track().End()});
    const Bytes rmi = FormatBuilder::Riff({{"data", smf}});
    // Each one-song format is registered under "one" and deleted at the end of its pass, so each
    // pass starts with the name free.
    for (const Bytes* file : {&mus, &smf, &rmi}) {
        Midi.CreateDataFromMemory("one", file->data(), file->size());
        const TVantrelMidiData* song = Midi.GetSMFData("one");
        Midi.SelectSong("one", 0);
        EXPECT_EQ(Midi.GetSMFData("one"), song);
        EXPECT_THROW(Midi.SelectSong("one", 1), EVtMidi);
        EXPECT_EQ(Midi.GetSMFData("one"), song);
        Midi.DeleteData("one");
    }
}

}  // namespace

namespace PlaybackTest {
namespace {

class SelectSongWhilePlaying : public Playback {};

TEST_F(SelectSongWhilePlaying, StopsThePlayingSongAsDeleteDataWould)
{
    const Bytes file = Collection();
    Midi->CreateDataFromMemory("songs", file.data(), file.size());
    const TVantrelMidiData* first = Midi->GetSMFData("songs");
    Start(false, "songs");
    Cycle(10);
    ASSERT_TRUE(Midi->Playing());

    WhileCycling([this] { Midi->SelectSong("songs", 2); });
    // Selecting during play must end playback, dispatch exactly one end, and release every
    // reference to the song that was playing.
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);
    EXPECT_EQ(VantrelSystem::ReferenceCountTable.RefCount(first), 0) << "the first song is gone";

    Device->Clear();
    Start(false, "songs");
    Cycle(10);
    // A fresh start after the selection plays only note 62, which belongs to song 2.
    EXPECT_EQ(NotesOn(), std::vector<int>{62});
}

}  // namespace
}  // namespace PlaybackTest
