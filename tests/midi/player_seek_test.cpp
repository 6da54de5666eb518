// Seek: the position it reaches, the channel state chased for it, and the loop points it passes.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using PlayerSeek = Playback;

// The GM System On block. The tests treat its first appearance in the capture as the device reset
// that a seek sends before it replays the channel state.
const Bytes GMSystemOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// 480 ticks a quarter. Ticks 0 and 480 at 500 ms a quarter (0, 500 ms); from tick 960 (1000 ms)
// 250 ms a quarter: tick 1440 at 1250 ms, the end (1920) at 1500 ms.
Track Song()
{
    // Tick by tick on channel 0: at 0 come program 5, volume 90, pan 30 and note 60. At 480 note
    // 60 ends, and the bend, volume 70 and note 62 come; 62 is never ended. At 960 come the tempo
    // change, expression 80 and note 64. At 1440 come program 9 and note 65.
    return Track()
        .Event(0, {0xC0, 5})
        .Event(0, {0xB0, 7, 90})
        .Event(0, {0xB0, 10, 30})
        .Event(0, NoteOnBytes(60))
        .Event(480, {0x80, 60, 0})
        .Event(0, {0xE0, 0, 0x50})
        .Event(0, {0xB0, 7, 70})
        .Event(0, NoteOnBytes(62))
        .Tempo(480, 250000)
        .Event(0, {0xB0, 11, 80})
        .Event(0, NoteOnBytes(64))
        .Event(480, {0xC0, 9})
        .Event(0, NoteOnBytes(65))
        .End(480);
}

// The short messages sent after the device reset the seek begins with.
std::vector<DWORD> ChasedAfterReset(const std::vector<Platform::CaptureMidiDevice::Entry>& entries)
{
    std::vector<DWORD> words;
    // This stays false until the reset, so the note-offs a seek sends before it are left out. With
    // no reset in the capture, the result is empty.
    bool reset = false;
    for (const auto& e : entries) {
        // Later long messages, repeated resets among them, are skipped, so only short words are
        // collected.
        if (e.What == Kind::Long && e.Bytes == GMSystemOn)
            reset = true;
        else if (reset && e.What == Kind::Short)
            words.push_back(e.Word);
    }
    return words;
}

TEST_F(PlayerSeek, GoesThereWithTheStateInForceAndTheNotesReleased)
{
    const DWORD program5 = Word(0xC0, 5), volume70 = Word(0xB0, 7, 70), pan = Word(0xB0, 10, 30);
    const DWORD bend = Word(0xE0, 0, 0x50), expression = Word(0xB0, 11, 80);
    // Ms is the seek target; Tick and Tempo are what the player must report for it. For example,
    // 600 ms at 500 ms a quarter is 600 × 480 / 500 = 576 ticks, and 1100 ms is 960 ticks plus 100
    // ms at 250 ms a quarter: 960 + 192 = 1152.
    const struct {
        DWORD Ms;
        DWORD Tick;
        DWORD Tempo;
        // Program first, then controllers in number order with only their last value (volume 70,
        // not 90), then the bend. At 1250 ms, program 9 at tick 1440 is still to come, so program
        // 5 is the one chased.
        std::vector<DWORD> Chased;
        std::vector<int> NextNotes;  // note-ons of the 10 ms after the seek
    } cases[] = {
        {0, 0, 500000, {}, {60}},
        {600, 576, 500000, {program5, volume70, pan, bend}, {}},
        // Events at the point itself are still to come; its tempo is in force.
        {1000, 960, 250000, {program5, volume70, pan, bend}, {64}},
        {1100, 1152, 250000, {program5, volume70, pan, expression, bend}, {}},
        {1250, 1440, 250000, {program5, volume70, pan, expression, bend}, {65}},
    };
    Load({Song()});
    for (const auto& c : cases) {
        // Each case plays the song from its start again: 120 cycles of 10 ms reach 1200 ms, tick
        // 960 + 384 = 1344, where note 60 has ended and 62 and 64 still sound.
        Start(false);
        for (int i = 0; i < 120; ++i)
            Cycle(10);  // 1.2 s: notes 62 and 64 sound
        // Only what Seek itself sends is checked.
        Device->Clear();
        Midi->Seek(c.Ms);
        const auto entries = Device->Entries();
        ASSERT_GE(entries.size(), 3u) << c.Ms << " ms";
        // The sounding notes are ended first, 62 then 64, and the reset comes third.
        EXPECT_EQ(entries[0].Word, Word(0x80, 62)) << c.Ms << " ms";
        EXPECT_EQ(entries[1].Word, Word(0x80, 64)) << c.Ms << " ms";
        EXPECT_EQ(entries[2].Bytes, GMSystemOn) << c.Ms << " ms";
        EXPECT_EQ(ChasedAfterReset(entries), c.Chased) << c.Ms << " ms";
        // The position must be reported in ticks and milliseconds, with the tempo in force at the
        // point sought.
        EXPECT_EQ(Midi->GetDeltaTime(), c.Tick) << c.Ms << " ms";
        EXPECT_EQ(Midi->GetPlayTime(), c.Ms) << c.Ms << " ms";
        EXPECT_EQ(Midi->GetMusicTempo(), c.Tempo) << c.Ms << " ms";
        Device->Clear();
        // One more 10 ms cycle shows which events the seek left still to come: note 60 after a
        // seek to 0 ms, note 64 at 1000 ms, note 65 at 1250 ms.
        Cycle(10);
        EXPECT_EQ(NotesOn(), c.NextNotes) << c.Ms << " ms";
        StopWhileCycling();
    }
}

TEST_F(PlayerSeek, ChasesTheChannelStateAsTheDeviceKeepsIt)
{
    const struct {
        const char* What;
        std::vector<Bytes> Events;  // all at tick 0
        // Bank selects go before the program they apply to. A parameter's data is re-sent after
        // its selection, and the selection last in force goes last. Data entry with nothing
        // selected, what reset all controllers clears (modulation, bend, pressure, coarse tuning),
        // all-notes-off and notes are not chased. Mono and poly mode survive the reset, the last
        // of them only.
        std::vector<DWORD> Chased;
    } cases[] = {
        {"the program from the bank in force at its change",
         {{0xB1, 0, 1}, {0xB1, 32, 2}, {0xC1, 16}, {0xB1, 7, 50}},
         {Word(0xB1, 0, 1), Word(0xB1, 32, 2), Word(0xC1, 16), Word(0xB1, 7, 50)}},
        {"a bank select after the program waits for the next one",
         {{0xB1, 0, 8}, {0xC1, 16}, {0xB1, 32, 2}, {0xB1, 0, 1}},
         {Word(0xB1, 0, 8), Word(0xC1, 16), Word(0xB1, 0, 1), Word(0xB1, 32, 2)}},
        {"the last value of each controller",
         {{0xB0, 7, 10}, {0xB0, 10, 40}, {0xB0, 7, 20}},
         {Word(0xB0, 7, 20), Word(0xB0, 10, 40)}},
        {"a registered parameter set, then the null one selected",
         {{0xB0, 101, 0},
          {0xB0, 100, 0},
          {0xB0, 6, 12},
          {0xB0, 38, 0},
          {0xB0, 101, 127},
          {0xB0, 100, 127}},
         {Word(0xB0, 101, 0), Word(0xB0, 100, 0), Word(0xB0, 6, 12), Word(0xB0, 38, 0),
          Word(0xB0, 101, 127), Word(0xB0, 100, 127)}},
        {"the selected parameter goes last",
         {{0xB2, 99, 1},
          {0xB2, 98, 8},
          {0xB2, 6, 80},
          {0xB2, 101, 0},
          {0xB2, 100, 2},
          {0xB2, 6, 64},
          {0xB2, 99, 1},
          {0xB2, 98, 8}},
         {Word(0xB2, 101, 0), Word(0xB2, 100, 2), Word(0xB2, 6, 64), Word(0xB2, 99, 1),
          Word(0xB2, 98, 8), Word(0xB2, 6, 80)}},
        {"data entry without a selection", {{0xB0, 6, 12}, {0xB0, 11, 90}}, {Word(0xB0, 11, 90)}},
        {"reset all controllers",
         {{0xB0, 1, 64}, {0xB0, 7, 50}, {0xE0, 0, 0x60}, {0xD0, 20}, {0xB0, 121, 0}},
         {Word(0xB0, 7, 50)}},
        {"reset all controllers clears the tuning, not the bend range",
         {{0xB0, 101, 0},
          {0xB0, 100, 2},
          {0xB0, 6, 76},
          {0xB0, 100, 0},
          {0xB0, 6, 12},
          {0xB0, 121, 0}},
         {Word(0xB0, 101, 0), Word(0xB0, 100, 0), Word(0xB0, 6, 12)}},
        {"mono and poly mode are kept, the last of them",
         {{0xB4, 126, 1}, {0xB5, 126, 0}, {0xB5, 127, 0}, {0xB4, 121, 0}},
         {Word(0xB4, 126, 1), Word(0xB5, 127, 0)}},
        {"mode messages and notes are not repeated",
         {{0xB3, 123, 0}, {0x93, 60, 100}, {0xD3, 48}},
         {Word(0xD3, 48)}},
    };
    for (const auto& c : cases) {
        // The previous case's song is deleted before this case's song is loaded.
        Midi->DeleteAllData();
        Track track;
        for (const Bytes& event : c.Events)
            track.Event(0, event);
        // The song lasts 960 ticks, 1000 ms at the default tempo. Both the 200 ms of play and the
        // seek to 100 ms lie past every event at tick 0.
        Load({track.End(960)});
        Start(false);
        for (int i = 0; i < 20; ++i)
            Cycle(10);
        Device->Clear();
        Midi->Seek(100);
        // Only what follows the reset is compared, so the note-off for a note still sounding, as
        // in the last case, is left out.
        EXPECT_EQ(ChasedAfterReset(Device->Entries()), c.Chased) << c.What;
        StopWhileCycling();
    }
}

TEST_F(PlayerSeek, SysExBlocksPassedGoOutAgainAfterTheReset)
{
    const Bytes early{0x41, 0x10, 0x42, 0x12, 0xF7}, late{0x43, 0x10, 0x4C, 0xF7};
    // early sits at tick 0 and late at tick 960 (1000 ms); the song ends at tick 1920.
    Load({Track().SysEx(0, 0xF0, early).SysEx(960, 0xF0, late).End(960)});
    Start(false);
    for (int i = 0; i < 120; ++i)
        Cycle(10);
    Device->Clear();
    // Seeking to 500 ms passes only early, so late must not go out again.
    Midi->Seek(500);
    // SysEx() takes the block without its 0xF0 status byte, which is sent in front of it.
    Bytes sentEarly{0xF0};
    SmfBuilder::Append(sentEarly, early);
    EXPECT_EQ(Longs(), (std::vector<Bytes>{GMSystemOn, sentEarly}));
}

TEST_F(PlayerSeek, PastTheEndGoesToTheEnd)
{
    // Loop start at 480, loop end at 960 (1000 ms), the song's end at 1440 (1500 ms).
    Load({Track()
              .Event(0, NoteOnBytes(60))
              .Text(480, 0x06, "loopStart")
              .Event(0, NoteOnBytes(61))
              .Text(480, 0x06, "loopEnd")
              .End(480)});
    Start(false);
    // 60 s is far past the song's end at 1500 ms.
    Midi->Seek(60000);
    EXPECT_EQ(Midi->GetDeltaTime(), 1440u) << "without Loop the loop end is no end";
    EXPECT_EQ(Midi->GetPlayTime(), 1500u);
    // The position is at the end, so one cycle finishes the song and reports its end once.
    Cycle(10);
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);

    Start(true);
    Midi->Seek(60000);
    EXPECT_EQ(Midi->GetDeltaTime(), 960u) << "a looping song never gets past its loop end";
    Device->Clear();
    // 10 ms at 500 ms a quarter is 9.6 ticks. After the jump to the loop start at 480, only the 9
    // whole ticks count, and note 61 there sounds.
    Cycle(10);
    EXPECT_TRUE(Midi->Playing());
    EXPECT_EQ(Midi->GetDeltaTime(), 489u) << "back to the loop start, the cycle's 9 ticks on";
    EXPECT_EQ(NotesOn(), std::vector<int>{61});
}

// Notes 60, 61, 62 at ticks 0, 480, 960; the song ends at 1440 (1500 ms) and loops from its end.
TEST_F(PlayerSeek, LoopStartsPassedAreRemembered)
{
    const struct {
        const char* What;
        Bytes Start;
        std::vector<int> Notes;  // in the 400 ms after a seek to 1200 ms
    } cases[] = {
        {"marker RepeatStart",
         {0xFF, 0x06, 11, 'R', 'e', 'p', 'e', 'a', 't', 'S', 't', 'a', 'r', 't'},
         {61}},
        {"marker loopStart", {0xFF, 0x06, 9, 'l', 'o', 'o', 'p', 'S', 't', 'a', 'r', 't'}, {61}},
        {"cue point repeat", {0xFF, 0x07, 6, 'r', 'e', 'p', 'e', 'a', 't'}, {61}},
        {"controller 111", {0xB5, 111, 0}, {61}},
        {"controller 110", {0xB5, 110, 0}, {60}},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        // The seek to 1200 ms, tick 1152, is past the loop start event. The 400 ms of play cross
        // the end at 1500 ms and run 100 ms, 96 ticks, past where the loop goes back to. Note 61
        // means the start passed over was remembered; note 60 means a return to tick 0, as
        // controller 110 gives.
        Load({LoopStartSong(c.Start)});
        Start(true);
        Midi->Seek(1200);
        // Cleared after the seek, so only the notes of the 400 ms count.
        Device->Clear();
        for (int i = 0; i < 40; ++i)
            Cycle(10);
        EXPECT_EQ(NotesOn(), c.Notes) << c.What;
        StopWhileCycling();
    }
}

TEST_F(PlayerSeek, WithoutASongDoesNothing)
{
    // Loaded but never started: Seek sends nothing and leaves the position at 0.
    Load({Song()});
    Device->Clear();
    Midi->Seek(500);
    EXPECT_TRUE(Device->Entries().empty());
    EXPECT_EQ(Midi->GetPlayTime(), 0u);
    EXPECT_FALSE(Midi->Playing());
}

}  // namespace
}  // namespace PlaybackTest
