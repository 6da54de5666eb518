// Loop points, the order of events at one tick, and the end of a song.
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using SequencerLoop = Playback;

// Standard MIDI File meta-event types for lyric, marker and cue-point text; the rows below show
// which of them can carry a loop point.
constexpr std::uint8_t Lyric = 0x05, Marker = 0x06, Cue = 0x07;

// One row of the table: the meta type and text put at tick 480 and at tick 960, and the note-ons
// expected from them.
struct LoopCase {
    std::uint8_t StartType;
    const char* StartText;
    std::uint8_t EndType;
    const char* EndText;
    std::vector<int> Notes;  // note-ons in the first 1.8 s
};

// Notes 60, 61, 62 at ticks 0, 480, 960 (0, 500, 1000 ms); the start text at 480, the end at 960.
TEST_F(SequencerLoop, LoopTextsAreComparedWholeAndWithoutCase)
{
    // At 10 ms cycles, 60 goes out at 10 ms and 61 at 500 ms. A recognised end at tick 960 (1000
    // ms) turns back without sounding 62, so the turn replays 61 at 1000 and 1500 ms with a start
    // mark, or 60 and 61 with none.
    const std::vector<int> backTo480{60, 61, 61, 61}, backTo0{60, 61, 60, 61};
    // With the end unrecognised, 62 at tick 960 plays because that tick is the song's end, and the
    // turn back happens in the same cycle. That gives 61 and 62 every 500 ms from 1000 ms with a
    // start, or 60 at 1000 and 61 at 1500 ms with neither mark.
    const std::vector<int> endIgnored{60, 61, 62, 61, 62, 61}, bothIgnored{60, 61, 62, 60, 61};
    // The rows show RepeatStart, loopStart and loopEnd counting only in markers, RepeatEnd
    // counting in a marker, and repeat and end counting only in cues. Case does not matter, a
    // trailing space spoils a match, and lyrics never count.
    const LoopCase cases[] = {
        {Marker, "RepeatStart", Marker, "RepeatEnd", backTo480},
        {Marker, "repeatstart", Marker, "REPEATEND", backTo480},
        {Cue, "repeat", Cue, "end", backTo480},
        {Cue, "Repeat", Cue, "END", backTo480},
        {Marker, "RepeatStart", Cue, "end", backTo480},
        {Marker, "RepeatStart ", Marker, "RepeatEnd", backTo0},
        {Marker, "repeat", Marker, "RepeatEnd", backTo0},
        {Cue, "RepeatStart", Cue, "end", backTo0},
        {Marker, "loopStart", Marker, "loopEnd", backTo480},
        {Marker, "LOOPSTART", Marker, "loopend", backTo480},
        {Marker, "loopStart", Cue, "end", backTo480},
        {Cue, "loopStart", Cue, "loopEnd", bothIgnored},
        {Marker, "RepeatStart", Marker, "RepeatEnd ", endIgnored},
        {Marker, "RepeatStart", Marker, "end", endIgnored},
        {Lyric, "RepeatStart", Lyric, "RepeatEnd", bothIgnored},
    };
    for (const LoopCase& c : cases) {
        // Clears the previous row's song so that Load can register this one under the same name.
        Midi->DeleteAllData();
        Load({Track()
                  .Event(0, NoteOnBytes(60))
                  .Text(480, c.StartType, c.StartText)
                  .Event(0, NoteOnBytes(61))
                  .Text(480, c.EndType, c.EndText)
                  .Event(0, NoteOnBytes(62))
                  .End()});
        // Looping is needed for either mark to take effect; without it, markers are passed over
        // and the song ends.
        Start(true);
        // 180 cycles of 10 ms make the 1.8 s that the expected lists cover.
        for (int i = 0; i < 180; ++i)
            Cycle(10);
        EXPECT_EQ(NotesOn(), c.Notes)
            << "start \"" << c.StartText << "\" (" << int(c.StartType) << "), end \"" << c.EndText
            << "\" (" << int(c.EndType) << ")";
        // In every row the looping song is still playing after 1.8 s, whichever marks were read.
        EXPECT_TRUE(Midi->Playing());
        // Stopped before the next row deletes the data it plays.
        StopWhileCycling();
    }
}

// Notes 60, 61, 62 at 0, 500 and 1000 ms, the song's end at 1500 ms; a start mark at 480 (500 ms).
TEST_F(SequencerLoop, AStartAloneLoopsFromTheSongsEnd)
{
    // At 10 ms cycles, 60, 61 and 62 go out at 10, 500 and 1000 ms. The song's end at 1500 ms
    // turns back in the same cycle: to 61 at 1500 and 62 at 2000 ms with a loop start, or to 60 at
    // 1500 and 61 at 2000 ms without one.
    const std::vector<int> backTo480{60, 61, 62, 61, 62}, backTo0{60, 61, 62, 60, 61};
    // Each row names the event placed at tick 480. Controller 111 marks the start on any channel
    // and with any value; controller 110 does not.
    const struct {
        const char* What;
        Bytes Start;
        std::vector<int> Notes;  // note-ons in the first 2.4 s
    } cases[] = {
        {"controller 111", {0xB0, 111, 0}, backTo480},
        {"controller 111 on channel 10", {0xB9, 111, 127}, backTo480},
        {"marker loopStart",
         {0xFF, Marker, 9, 'l', 'o', 'o', 'p', 'S', 't', 'a', 'r', 't'},
         backTo480},
        {"controller 110", {0xB0, 110, 0}, backTo0},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({LoopStartSong(c.Start)});
        Start(true);
        // 240 cycles of 10 ms make the 2.4 s that the expected lists cover.
        for (int i = 0; i < 240; ++i)
            Cycle(10);
        EXPECT_EQ(NotesOn(), c.Notes) << c.What;
        EXPECT_TRUE(Midi->Playing()) << c.What;
        StopWhileCycling();
    }
}

// Note-on, SysEx and tempo are written in that order at tick 480, yet the SysEx reaches the device
// before the note, and the tempo is in effect afterwards.
TEST_F(SequencerLoop, EventsOfOneTickGoMetasThenSysExThenChannelMessages)
{
    const Bytes sysex{0x41, 0x10, 0x42, 0x12, 0xF7};
    Load({Track().Event(480, NoteOnBytes(61)).SysEx(0, 0xF0, sysex).Tempo(0, 1000000).End()});
    Start(false);
    // 49 cycles reach 490 ms, or 470 ticks at 480 ticks per 500 ms, so nothing of tick 480 has
    // gone out yet.
    for (int i = 0; i < 49; ++i)
        Cycle(10);
    EXPECT_TRUE(Device->Entries().empty());
    Cycle(10);  // tick 480
    const auto entries = Device->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].What, Kind::Long);
    // The block is one byte longer than the builder's data, because the 0xF0 status goes out with
    // it.
    EXPECT_EQ(entries[0].Bytes.size(), sysex.size() + 1);
    EXPECT_EQ(entries[1].Word, Word(0x90, 61, 100));
    EXPECT_EQ(entries[2].Word, Word(0x80, 61)) << "the song's end leaves nothing sounding";
    // The tempo event at the same tick took effect even though nothing of the song follows it.
    EXPECT_EQ(Midi->GetMusicTempo(), 1000000u);
}

// At tick 1920: a tempo, the end marker, another tempo, a SysEx block and a note.
Track EndAt1920()
{
    // Everything that matters sits on one tick, with a tempo on each side of the end marker, so a
    // test can see which of them survives the turn.
    return Track()
        .Event(0, NoteOnBytes(60))
        .Tempo(1920, 1000000)
        .Text(0, Marker, "RepeatEnd")
        .Tempo(0, 250000)
        .SysEx(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .Event(0, NoteOnBytes(62))
        .End();
}

TEST_F(SequencerLoop, LoopingEndMarkerLeavesItsTickToTheNextTurn)
{
    Load({EndAt1920()});
    Start(true);
    // 199 cycles reach 1990 ms, which is 1910 ticks at the default tempo: one cycle short of the
    // end marker.
    for (int i = 0; i < 199; ++i)
        Cycle(10);
    EXPECT_EQ(Midi->GetDeltaTime(), 1910u);
    // Clears the device so the checks below see only the cycle that reaches the marker.
    Device->Clear();
    Cycle(10);  // reaches 1920
    // A block at the end's tick goes out as the end's other messages do, a note-on aside.
    EXPECT_EQ(Longs(), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}))
        << "the SysEx of tick 1920";
    EXPECT_EQ(Shorts(), (std::vector<DWORD>{Word(0x80, 60), Word(0x90, 60, 100)}))
        << "no channel message of tick 1920: the sounding note is released, the next turn begins";
    EXPECT_EQ(Midi->GetMusicTempo(), 500000u)
        << "the loop start's tempo: the default, as the song sets none before it";
    EXPECT_EQ(Midi->GetDeltaTime(), 0u) << "no loop start: back to tick 0";
    // 10 ms at 500000 us a quarter note gives 9.6 ticks, kept as 9; at the 250000 set at tick 1920
    // it would have given 19.
    Cycle(10);
    EXPECT_EQ(NotesOn(), std::vector<int>{60});
    EXPECT_EQ(Midi->GetDeltaTime(), 9u) << "the next turn plays at the loop start's tempo";
    // A looping song posts no end notice when it turns back.
    EXPECT_EQ(DispatchEnds(), 0);
    EXPECT_TRUE(Midi->Playing());
}

TEST_F(SequencerLoop, WithoutLoopEndMarkersAreIgnoredAndTheSongEndsOnce)
{
    Load({EndAt1920()});
    Start(false);
    // 200 cycles reach 2000 ms, exactly tick 1920, where the marker is passed over and the song
    // ends.
    for (int i = 0; i < 200; ++i)
        Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{60, 62}));
    EXPECT_EQ(Longs().size(), 1u);
    // Of the two tempos at tick 1920, the later one is left in effect.
    EXPECT_EQ(Midi->GetMusicTempo(), 250000u);
    EXPECT_FALSE(Midi->Playing());
    // Further cycles after the end must not post a second notice.
    for (int i = 0; i < 20; ++i)
        Cycle(10);
    EXPECT_EQ(DispatchEnds(), 1);
    EXPECT_EQ(Midi->GetMusicTempo(), 500000u) << "WM_MIDIEND resets the idle component";
}

TEST_F(SequencerLoop, RepeatStepsOverWhatLiesBeforeTheLoopStart)
{
    Load({Track()
              .Tempo(0, 250000)
              .Event(0, NoteOnBytes(60))
              .Text(240, Marker, "RepeatStart")
              .Event(0, NoteOnBytes(61))
              .Tempo(240, 1000000)
              .Event(0, NoteOnBytes(62))
              .Text(480, Marker, "RepeatEnd")
              .End()});
    Start(true);
    int cycles = 0;
    // Cycles until 60, 61 and 62 have all gone out, which puts play past tick 480 and its slower
    // tempo.
    while (NotesOn().size() < 3 && ++cycles < 1000)
        Cycle(10);
    // Then cycles until the position reads 240. Play was already past that tick when the first
    // loop exited, so this reading is the turn back to the loop start.
    while (Midi->GetDeltaTime() != 240 && ++cycles < 1000)
        Cycle(10);
    // Both loops share one counter, so 1000 cycles bound the whole search.
    ASSERT_LT(cycles, 1000) << "the song never went back to its loop start";
    EXPECT_EQ(Midi->GetMusicTempo(), 250000u) << "the tempo passed on the way to the loop start";
    // After one more cycle the list holds 61 once more: the loop start's own note is played again
    // after the jump.
    Cycle(10);
    EXPECT_EQ(NotesOn(), (std::vector<int>{60, 61, 62, 61}))
        << "events at the loop start play again";
}

TEST_F(SequencerLoop, SongWithoutEvents)
{
    // A song whose End of Track lies at tick 0.
    Load({Track().End()});
    Start(false);
    // One cycle is enough for an empty, non-looping song to end and post its notice.
    Cycle(10);
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);

    // When looped, the empty song turns back on every cycle without advancing and without ending.
    Start(true);
    for (int i = 0; i < 50; ++i) {
        Cycle(10);
        ASSERT_EQ(Midi->GetDeltaTime(), 0u);
    }
    EXPECT_TRUE(Midi->Playing());
    // Ends still holds the first play's count, so no new notice was posted.
    EXPECT_EQ(DispatchEnds(), 1);
    // No message reaches the device in 50 cycles.
    EXPECT_TRUE(Device->Entries().empty());
}

// Note 60 at 0 ms; the loop from 500 ms (note 61) to 1000 ms; note 62 at the loop end, which a
// turn back leaves unheard; the end at 1500 ms.
Track LoopSection()
{
    return Track()
        .Event(0, NoteOnBytes(60))
        .Text(480, Marker, "RepeatStart")
        .Event(0, NoteOnBytes(61))
        .Text(480, Marker, "RepeatEnd")
        .Event(0, NoteOnBytes(62))
        .End(480);
}

// Notes 60 and 61 at 0 and 500 ms, the end at 1000 ms.
Track NoLoopPoints()
{
    return Track().Event(0, NoteOnBytes(60)).Event(480, NoteOnBytes(61)).End(480);
}

using NoteTimes = std::vector<std::pair<int, DWORD>>;

// Adds a record of each song-end reason the component reports, for tests of how many turns a loop
// plays.
class LoopCount : public Playback {
protected:
    void SetUp() override
    {
        Playback::SetUp();
        Midi->SetOnSongEnd(
            [this](TObject*, const AnsiString&, TSongEnd reason) { Reasons.push_back(reason); });
    }

    // Cycles until the song stops (at most limitMs); returns when it did, 0 if it did not.
    DWORD PlayOut(DWORD limitMs = 6000)
    {
        // ms tracks the clock time since PlayOut began, in the cycles' own 10 ms steps. A song
        // that stops in the cycle at 1500 ms therefore returns 1500 when the clock started at 0.
        for (DWORD ms = 10; ms <= limitMs; ms += 10) {
            Cycle(10);
            if (!Midi->Playing())
                return ms;
        }
        return 0;
    }

    // Each note-on sent, with the clock when it was: tick 0 goes out in the first cycle, at 10.
    NoteTimes NoteOnTimes() const
    {
        NoteTimes notes;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90)
                notes.emplace_back(static_cast<int>((e.Word >> 8) & 0x7F), e.Time);
        return notes;
    }

    std::vector<TSongEnd> Reasons;
};

// The count is the number of turns. A count of 1 plays the loop section once and goes on to 62 and
// the song's end, and each extra count adds one 500 ms turn back. A song with no loop points
// repeats whole, 1000 ms at a time.
TEST_F(LoopCount, LoopPlaysItsTurnsThenTheSongEnds)
{
    const struct {
        const char* Song;
        Track (*Make)();
        int Count;
        NoteTimes Notes;
        DWORD EndMs;
    } cases[] = {
        {"loop points", LoopSection, 1, {{60, 10}, {61, 500}, {62, 1000}}, 1500},
        {"loop points", LoopSection, 2, {{60, 10}, {61, 500}, {61, 1000}, {62, 1500}}, 2000},
        {"loop points",
         LoopSection,
         3,
         {{60, 10}, {61, 500}, {61, 1000}, {61, 1500}, {62, 2000}},
         2500},
        {"no loop points", NoLoopPoints, 1, {{60, 10}, {61, 500}}, 1000},
        {"no loop points", NoLoopPoints, 2, {{60, 10}, {61, 500}, {60, 1000}, {61, 1500}}, 2000},
        {"no loop points",
         NoLoopPoints,
         3,
         {{60, 10}, {61, 500}, {60, 1000}, {61, 1500}, {60, 2000}, {61, 2500}},
         3000},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({c.Make()});
        Midi->SetLoopCount(c.Count);
        // Reset so that each row's times start from 0 and its first cycle lands at 10.
        Clock.Set(0);
        Start(true);
        // Only this row's reasons are compared.
        Reasons.clear();
        EXPECT_EQ(PlayOut(), c.EndMs) << c.Song << ", count " << c.Count;
        EXPECT_EQ(NoteOnTimes(), c.Notes) << c.Song << ", count " << c.Count;
        // The reasons are checked after the posted messages run, and each row expects exactly one
        // seEnded.
        DispatchEnds();
        EXPECT_EQ(Reasons, std::vector<TSongEnd>{seEnded}) << c.Song << ", count " << c.Count;
    }
}

TEST_F(LoopCount, ForEverUnlessCountedAndANegativeCountIsForEver)
{
    Load({LoopSection()});
    // 0 and both negative counts keep the song playing for 4 s, long past any counted end.
    for (int count : {0, -1, -100}) {
        Midi->SetLoopCount(count);
        Start(true);
        EXPECT_EQ(PlayOut(4000), 0u) << "count " << count;
        EXPECT_TRUE(Midi->Playing()) << "count " << count;
        StopWhileCycling();
    }
}

// A count set while the song plays decides at its next loop end; a seek counts the turns afresh.
TEST_F(LoopCount, PlayingSongFollowsTheCountFromItsNextTurnAndSeekCountsAnew)
{
    Load({LoopSection()});
    Start(true);
    for (int i = 0; i < 120; ++i)
        Cycle(10);  // one turn back, at 1000 ms
    // The turn in progress is already the second, so a count of 2 lets it run through the loop
    // end: 62 at 1500 ms and the end at 2000 ms, 800 ms after this call.
    Midi->SetLoopCount(2);
    EXPECT_EQ(PlayOut(), 800u) << "the second turn goes on past the loop end to the song's end";
    EXPECT_EQ(NoteOnTimes(), (NoteTimes{{60, 10}, {61, 500}, {61, 1000}, {62, 1500}}));

    Clock.Set(0);
    // The count of 2 set above still holds for this play.
    Start(true);
    for (int i = 0; i < 120; ++i)
        Cycle(10);
    // A seek to tick 0 at 1200 ms restarts the turn count. 60 goes out at 1210, 61 at 1700, the
    // turn back comes at 2200, 62 at 2700 and the end at 3200, 2000 ms after the seek.
    Midi->Seek(0);
    // Clears the device so that only messages after the seek are compared.
    Device->Clear();
    EXPECT_EQ(PlayOut(), 2000u) << "after the seek, one more turn back before the end";
    EXPECT_EQ(NoteOnTimes(), (NoteTimes{{60, 1210}, {61, 1700}, {61, 2200}, {62, 2700}}));
}

}  // namespace
}  // namespace PlaybackTest
