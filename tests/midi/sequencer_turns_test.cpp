// Songs that loop, fade and end as players hear them: no note left sounding at a loop jump or
// after a fade, turns of exact length, and a closing rest kept.
#include <random>

#include "tests/midi/note_ledger.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

constexpr std::uint8_t Marker = 0x06;

Bytes NoteOffBytes(std::uint8_t note)
{
    return {0x80, note, 0};
}

class SequencerTurns : public Playback {
protected:
    // Cycles of 10 ms, each cycle's messages handed to the ledger with whether the song jumped
    // back in it.
    void RunCycles(NoteLedger& ledger, int cycles)
    {
        for (int i = 0; i < cycles; ++i) {
            const DWORD before = Midi->GetDeltaTime();
            const size_t seen = Device->Entries().size();
            Cycle(10);
            const auto all = Device->Entries();
            ledger.Cycle({all.begin() + static_cast<std::ptrdiff_t>(seen), all.end()},
                         Midi->GetDeltaTime() < before);
        }
    }
};

// Note 60 ends inside the loop's last cycle (tick 1915), note 61 on the end marker's own tick;
// note 62 is held over the end, with no note-off at all in the song.
TEST_F(SequencerTurns, LoopJumpLeavesNoNoteSounding)
{
    const struct {
        const char* What;
        Track Song;
    } cases[] = {
        {"end marker", Track()
                           .Text(0, Marker, "RepeatStart")
                           .Event(0, NoteOnBytes(60))
                           .Event(0, NoteOnBytes(62))
                           .Event(960, NoteOnBytes(61))
                           .Event(955, NoteOffBytes(60))
                           .Text(5, Marker, "RepeatEnd")
                           .Event(0, NoteOffBytes(61))
                           .End()},
        {"end of song", Track()
                            .Event(0, NoteOnBytes(60))
                            .Event(0, NoteOnBytes(62))
                            .Event(960, NoteOnBytes(61))
                            .Event(955, NoteOffBytes(60))
                            .Event(5, NoteOffBytes(61))
                            .End()},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        Load({c.Song});
        Start(true);
        NoteLedger ledger;
        RunCycles(ledger, 2000);
        EXPECT_GE(ledger.Turns(), 9) << c.What;
        EXPECT_EQ(ledger.StruckWhileSounding(), 0) << c.What;
        EXPECT_EQ(ledger.CarriedOver(), 0) << c.What;
        EXPECT_EQ(ledger.NoteOns(61), ledger.NoteOffs(61)) << c.What << ": note 61 ends each turn";
        StopWhileCycling();
    }
}

// The loop runs from tick 480 to 2400: 2000 ms a turn at the default tempo. With cycles of 7 to
// 23 ms, the note at the loop start must go out within one cycle of 500 + n x 2000 ms.
TEST_F(SequencerTurns, TurnsKeepTheirLengthWithIrregularCycles)
{
    Load({Track()
              .Event(0, NoteOnBytes(50))
              .Text(480, Marker, "RepeatStart")
              .Event(0, NoteOnBytes(60))
              .Event(100, NoteOffBytes(60))
              .Text(1820, Marker, "RepeatEnd")
              .End()});
    Start(true);
    std::mt19937 random(7);
    std::uniform_int_distribution<DWORD> length(7, 23);
    while (Clock.Now() < 500 + 100 * 2000 + 100)
        Cycle(length(random));
    std::vector<DWORD> starts;
    for (const auto& e : Device->Entries())
        if (e.What == Kind::Short && e.Word == Word(0x90, 60, 100))
            starts.push_back(e.Time);
    ASSERT_EQ(starts.size(), 101u);
    for (size_t n = 0; n < starts.size(); ++n) {
        const DWORD due = 500 + static_cast<DWORD>(n) * 2000;
        ASSERT_GE(starts[n], due) << "turn " << n;
        ASSERT_LT(starts[n] - due, 23u) << "turn " << n;
    }
}

// A long fade runs out first, so a component that kept counting cycles would start the second
// fade away from a step: a fade of 50 ms would then send no volume at all.
TEST_F(SequencerTurns, EveryFadeStepsAtOnceAndEndsSilent)
{
    Load({Track()
              .Event(0, NoteOnBytes(60))
              .Event(0, NoteOnBytes(64))
              .Event(100000, NoteOffBytes(60))
              .End()});
    for (int fadeMs : {1010, 50}) {
        Start(false);
        Cycle(10);  // the notes start
        Midi->SetFadeOut(fadeMs);
        Cycle(10);
        const auto first = Shorts();
        ASSERT_EQ(first.size(), 18u)
            << "fade of " << fadeMs << " ms: 16 volumes in its first cycle";
        const float volume = 1.0f - 10.0f * (1.0f / static_cast<float>(fadeMs));
        EXPECT_EQ(first[2], Word(0xB0, 7, static_cast<std::uint8_t>(100 * volume)))
            << "fade of " << fadeMs << " ms";
        while (Midi->Playing())
            Cycle(10);
        NoteLedger ledger;
        ledger.Cycle(Device->Entries(), false);
        EXPECT_EQ(ledger.Sounding(), 0) << "fade of " << fadeMs << " ms ends with notes sounding";
        Ends = 0;
        EXPECT_EQ(DispatchEnds(), 1) << "fade of " << fadeMs << " ms";
    }
}

// A song whose End of Track comes 1440 ticks (1500 ms) after its last note-off.
TEST_F(SequencerTurns, ClosingRestIsKept)
{
    Load({Track().Event(0, NoteOnBytes(60)).Event(480, NoteOffBytes(60)).End(1440)});
    Start(false);
    for (int i = 0; i < 199; ++i)
        Cycle(10);
    EXPECT_TRUE(Midi->Playing()) << "ended before its closing rest";
    Cycle(10);
    EXPECT_FALSE(Midi->Playing());
    EXPECT_EQ(DispatchEnds(), 1);

    Start(true);
    for (int i = 0; i < 400; ++i)
        Cycle(10);
    std::vector<DWORD> starts;
    for (const auto& e : Device->Entries())
        if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90)
            starts.push_back(e.Time);
    EXPECT_EQ(starts, (std::vector<DWORD>{2010, 4000, 6000})) << "a looped song repeats after it";
}

}  // namespace
}  // namespace PlaybackTest
