// Transposition: song notes move, rhythm parts and out-of-range notes do not sound moved, and
// every note ends at the pitch it started at.
#include <algorithm>

#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using PlayerTranspose = Playback;

// A note-off with velocity 0, on channel 0 unless given.
Bytes Off(std::uint8_t note, std::uint8_t channel = 0)
{
    return {static_cast<std::uint8_t>(0x80 | channel), note, 0};
}

// A GS "use for rhythm part" block for a part (1-16), with its checksum. GS numbers the parts'
// blocks 1-9 for parts 1-9, 0 for part 10 and A-F for parts 11-16.
Bytes UseForRhythm(int part, std::uint8_t map)
{
    // Parts 1-9 keep their number, 10 becomes 0, and 11-16 become 10-15.
    int block = part;
    if (part == 10)
        block = 0;
    else if (part > 10)
        block = part - 1;
    const auto address = static_cast<std::uint8_t>(0x10 | block);
    const int sum = 0x40 + address + 0x15 + map;
    // The GS checksum over the address and data bytes: 128 minus the sum modulo 128, with the
    // outer modulo turning 128 into 0. For part 3 with map 1, the address is 0x13 and the sum is
    // 64 + 19 + 21 + 1 = 105, so the checksum is 23.
    const auto checksum = static_cast<std::uint8_t>((128 - sum % 128) % 128);
    return {0x41, 0x10, 0x42, 0x12, 0x40, address, 0x15, map, checksum, 0xF7};
}

// A note on a channel: struck at tick 0, ended at 480.
Track OneNote(std::uint8_t channel, std::uint8_t note)
{
    // 480 ticks at the default tempo are 500 ms, so each song ends half a second in.
    return Track().Event(0, NoteOnBytes(note, 100, channel)).Event(480, Off(note, channel)).End();
}

TEST_F(PlayerTranspose, NotesMoveWhereTheyMayAndEndWhereTheyStarted)
{
    // Moves are clamped to 24 semitones. A note moved outside 0-127 is dropped together with its
    // key pressure and note-off, even when that note-off is a velocity-0 note-on. Channel index 9,
    // a GS rhythm part and channel 4 after bank 127 are not moved. Part 3 is channel index 2, so
    // its 36 stays while channel 3's becomes 48.
    const struct {
        const char* What;
        int Semitones;
        Track Song;
        std::vector<DWORD> Sent;  // the song's channel messages, in order
    } cases[] = {
        {"up an octave", 12, OneNote(0, 60), {Word(0x90, 72, 100), Word(0x80, 72)}},
        {"down an octave", -12, OneNote(3, 60), {Word(0x93, 48, 100), Word(0x83, 48)}},
        {"clamped to two octaves", 40, OneNote(0, 60), {Word(0x90, 84, 100), Word(0x80, 84)}},
        {"pushed out of range: dropped with its note-off",
         24,
         Track()
             .Event(0, NoteOnBytes(110))
             .Event(0, NoteOnBytes(60))
             .Event(0, {0xA0, 110, 50})
             .Event(480, Off(110))
             .Event(0, Off(60))
             .End(),
         {Word(0x90, 84, 100), Word(0x80, 84)}},
        {"below 0: dropped, velocity-0 note-off too",
         -24,
         Track().Event(0, NoteOnBytes(10)).Event(480, NoteOnBytes(10, 0)).End(),
         {}},
        {"key pressure follows its note",
         5,
         Track().Event(0, NoteOnBytes(60)).Event(240, {0xA0, 60, 50}).Event(240, Off(60)).End(),
         {Word(0x90, 65, 100), Word(0xA0, 65, 50), Word(0x80, 65)}},
        {"channel 10", 12, OneNote(9, 36), {Word(0x99, 36, 100), Word(0x89, 36)}},
        {"a GS rhythm part",
         12,
         Track()
             .SysEx(0, 0xF0, UseForRhythm(3, 1))
             .Event(0, NoteOnBytes(36, 100, 2))
             .Event(0, NoteOnBytes(36, 100, 3))
             .Event(480, Off(36, 2))
             .Event(0, Off(36, 3))
             .End(),
         {Word(0x92, 36, 100), Word(0x93, 48, 100), Word(0x82, 36), Word(0x83, 48)}},
        {"a GS part back to normal",
         12,
         Track()
             .SysEx(0, 0xF0, UseForRhythm(3, 1))
             .SysEx(0, 0xF0, UseForRhythm(3, 0))
             .Event(0, NoteOnBytes(36, 100, 2))
             .Event(480, Off(36, 2))
             .End(),
         {Word(0x92, 48, 100), Word(0x82, 48)}},
        {"XG's drum bank",
         12,
         Track()
             .Event(0, {0xB4, 0, 127})
             .Event(0, NoteOnBytes(36, 100, 4))
             .Event(480, Off(36, 4))
             .End(),
         {Word(0xB4, 0, 127), Word(0x94, 36, 100), Word(0x84, 36)}},
        {"a GS reset ends the rhythm part",
         12,
         Track()
             .SysEx(0, 0xF0, UseForRhythm(3, 1))
             .SysEx(0, 0xF0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
             .Event(0, NoteOnBytes(36, 100, 2))
             .Event(480, Off(36, 2))
             .End(),
         {Word(0x92, 48, 100), Word(0x82, 48)}},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({c.Song});
        // A transposition set before Start applies from the song's first note.
        Midi->SetTranspose(c.Semitones);
        Start(false);
        // At most 600 ms; every song ends after 500 ms, so playback must have finished.
        for (int i = 0; i < 60 && Midi->Playing(); ++i)
            Cycle(10);
        EXPECT_FALSE(Midi->Playing()) << c.What;
        EXPECT_EQ(Shorts(), c.Sent) << c.What;
    }
}

// The transposition changes at 250 ms, while the first note holds.
TEST_F(PlayerTranspose, ChangeWhileANoteHoldsLeavesNoneHanging)
{
    // In the second case, 72 sounds at +12. When 60 is struck again at 0, the held 72 is ended
    // first, and both note-offs at tick 960 go out as 60.
    const struct {
        const char* What;
        int Before, After;
        Track Song;
        std::vector<DWORD> Sent;
    } cases[] = {
        {"the note ends at its started pitch, the next starts at the new one",
         -3,
         7,
         Track()
             .Event(0, NoteOnBytes(60))
             .Event(480, Off(60))
             .Event(0, NoteOnBytes(62))
             .Event(480, Off(62))
             .End(),
         {Word(0x90, 57, 100), Word(0x80, 57), Word(0x90, 69, 100), Word(0x80, 69)}},
        {"struck again while it holds: the held pitch ends first",
         12,
         0,
         Track()
             .Event(0, NoteOnBytes(60))
             .Event(480, NoteOnBytes(60))
             .Event(480, Off(60))
             .Event(0, Off(60))
             .End(),
         {Word(0x90, 72, 100), Word(0x80, 72), Word(0x90, 60, 100), Word(0x80, 60),
          Word(0x80, 60)}},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({c.Song});
        Midi->SetTranspose(c.Before);
        Start(false);
        // 25 cycles make 250 ms, halfway through the first note.
        for (int i = 0; i < 25; ++i)
            Cycle(10);
        const std::size_t sent = Shorts().size();
        Midi->SetTranspose(c.After);
        EXPECT_EQ(Shorts().size(), sent) << c.What << ": a change sends nothing";
        for (int i = 0; i < 100 && Midi->Playing(); ++i)
            Cycle(10);
        EXPECT_FALSE(Midi->Playing()) << c.What;
        EXPECT_EQ(Shorts(), c.Sent) << c.What;
    }
}

TEST_F(PlayerTranspose, KeptForLaterSongsAndImmediateNotesAreNotMoved)
{
    Load({OneNote(0, 60)});
    Midi->SetTranspose(2);
    Start(false);
    // The song's 60 is moved to 62, but the note sent directly with NoteOn stays at 40.
    Midi->NoteOn(0, 40, 90, 0xFFFFFFFF);
    for (int i = 0; i < 60 && Midi->Playing(); ++i)
        Cycle(10);
    std::vector<int> notes = NotesOn();
    // Sorting keeps the check independent of the order of the direct note and the song's note.
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<int>{40, 62}));
    // Started again without a new SetTranspose, so the 2 is still in force.
    Start(false);
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{62});
    // After the restart, only one short message, the moved note-on, is counted.
    EXPECT_EQ(Shorts().size(), 1u);
}

}  // namespace
}  // namespace PlaybackTest
