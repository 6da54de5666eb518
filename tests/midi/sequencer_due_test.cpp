// Every message the sequencer sends carries the moment it was due, on the audio clock: the
// song's events their tick's time, the loop's and the queue's theirs; the cycle that found them
// late does not show.
#include "platform/audio/mixer.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

constexpr std::int64_t NsPerMs = 1000000;

// The audio clock reads the test's millisecond clock, as both read one clock in a real run.
class FollowingAudioClock : public Platform::AudioClock {
public:
    explicit FollowingAudioClock(ClockSource& clock) : FClock(clock) {}
    std::int64_t NowNs() override { return std::int64_t{FClock.Now()} * NsPerMs; }

private:
    ClockSource& FClock;
};

class SequencerDue : public Playback {
protected:
    void SetUp() override
    {
        Playback::SetUp();
        Platform::SetAudioClock(&Audio);
    }
    void TearDown() override
    {
        Platform::SetAudioClock(nullptr);
        Playback::TearDown();
    }
    // The note-ons (by note number) and the time each was due, in ns.
    std::vector<std::pair<int, std::int64_t>> NoteOnsDue() const
    {
        std::vector<std::pair<int, std::int64_t>> out;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90 && (e.Word >> 16) != 0)
                out.emplace_back(static_cast<int>((e.Word >> 8) & 0x7F), e.DueNs);
        return out;
    }
    FollowingAudioClock Audio{Clock};
};

// 500000 us per quarter and 480 ticks: a tick is 1/0.96 ms, so most events fall between
// milliseconds and between cycles.
std::int64_t TickNs(std::int64_t tick)
{
    return tick * 500 * NsPerMs / 480;
}

TEST_F(SequencerDue, SongEventsAreDueAtTheirTicksWhateverTheCyclesAndTheRatio)
{
    const std::uint32_t ticks[] = {0, 7, 100, 233, 481, 960, 1439};
    Track song;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < std::size(ticks); ++i) {
        song.Event(ticks[i] - last, NoteOnBytes(static_cast<std::uint8_t>(40 + i)));
        last = ticks[i];
    }
    const struct {
        std::vector<DWORD> Cycles;
        double Ratio;
    } cases[] = {{{10}, 1.0},
                 {{7, 13, 1, 31, 0, 38}, 1.0},
                 {{45}, 1.0},
                 {{10}, 2.0},
                 {{7, 13, 1, 31, 0, 38}, 0.5}};
    for (const auto& c : cases) {
        const auto& run = c.Cycles;
        Midi->SetTempoRatio(c.Ratio);
        Midi->DeleteAllData();
        Load({Track(song).End(480)});
        const DWORD start = Clock.Now() + 5000;
        Clock.Set(start);
        Midi->PlayThread()->Cycle();  // the thread was idle until now
        Start(false);
        for (std::size_t i = 0; Midi->Playing(); ++i)
            Cycle(run[i % run.size()]);
        const auto ons = NoteOnsDue();
        ASSERT_EQ(ons.size(), std::size(ticks));
        for (std::size_t i = 0; i < ons.size(); ++i)
            EXPECT_NEAR(static_cast<double>(ons[i].second),
                        static_cast<double>(start * NsPerMs) + TickNs(ticks[i]) / c.Ratio, 1.0)
                << "tick " << ticks[i] << ", cycles of " << run.front() << " ms first, ratio "
                << c.Ratio;
    }
}

// Nothing of a song is due before Play sent its reset, even when the cycle began earlier.
TEST_F(SequencerDue, NothingIsDueBeforeTheSongStarted)
{
    Load({Track().Event(0, NoteOnBytes(60)).End(960)});
    Clock.Set(100);
    Midi->PlayThread()->Cycle();
    Clock.Set(107);
    Start(false);
    Cycle(3);  // 110: the cycle covers 100..110, the song began at 107
    ASSERT_EQ(NoteOnsDue().size(), 1u);
    EXPECT_EQ(NoteOnsDue()[0].second, 107 * NsPerMs);
}

// After the jump back the turn goes on in time: the loop start's note is due when the end was
// reached, and the notes left sounding are released at the end's time.
TEST_F(SequencerDue, ALoopTurnIsDueWhereThePreviousOneEnded)
{
    Load({Track()
              .Text(480, 0x06, "RepeatStart")
              .Event(0, NoteOnBytes(60))
              .Event(240, NoteOnBytes(62))
              .Text(240, 0x06, "RepeatEnd")
              .End(480)});
    Start(true);
    for (int i = 0; i < 250; ++i)  // 2.5 s: the turn of 500 ms starts at 500, 1000, 1500 ...
        Cycle(10);
    std::vector<std::int64_t> startDue, offDue;
    for (const auto& e : Device->Entries()) {
        if (e.What != Kind::Short)
            continue;
        if (e.Word == Word(0x90, 60, 100))
            startDue.push_back(e.DueNs);
        else if ((e.Word & 0xF0) == 0x80)
            offDue.push_back(e.DueNs);
    }
    ASSERT_GE(startDue.size(), 4u);
    for (std::size_t turn = 0; turn < startDue.size(); ++turn)
        EXPECT_EQ(startDue[turn], TickNs(480) + static_cast<std::int64_t>(turn) * TickNs(480))
            << "turn " << turn;
    ASSERT_FALSE(offDue.empty());
    EXPECT_EQ(offDue.front(), TickNs(960)) << "released at the loop's end";
}

// A loop end at tick 500 (520.83 ms) falls inside a cycle, whatever their length: everything let
// go there (the end's own note-off, the notes still sounding) is due at the end, not at the cycle
// that found it. The turns are 260 ticks long, from the start mark at 240.
TEST_F(SequencerDue, NotesLetGoAtALoopEndAreDueAtTheEnd)
{
    const Track song = Track()
                           .Event(0, NoteOnBytes(48))
                           .Text(240, 0x06, "RepeatStart")
                           .Event(0, NoteOnBytes(60))
                           .Event(0, NoteOnBytes(62))
                           .Event(0, NoteOnBytes(64, 100, 1))
                           .Event(260, {0x80, 62, 0})
                           .Text(0, 0x06, "RepeatEnd")
                           .End(480);
    const std::vector<DWORD> runs[] = {{10}, {7}, {45}, {7, 13, 1, 31, 0, 38}};
    for (const auto& run : runs) {
        Midi->DeleteAllData();
        Load({Track(song)});
        const DWORD start = Clock.Now() + 5000;
        Clock.Set(start);
        Midi->PlayThread()->Cycle();  // the thread was idle until now
        Start(true);
        for (std::size_t i = 0; Clock.Now() < start + 2500; ++i)
            Cycle(run[i % run.size()]);
        // The first end lets go of the note from before the loop as well.
        std::vector<std::pair<DWORD, std::int64_t>> expected;
        for (std::int64_t turn = 0; turn < 5; ++turn) {
            const std::int64_t end = start * NsPerMs + TickNs(500 + 260 * turn);
            expected.emplace_back(Word(0x80, 62), end);
            if (turn == 0)
                expected.emplace_back(Word(0x80, 48), end);
            expected.emplace_back(Word(0x80, 60), end);
            expected.emplace_back(Word(0x81, 64), end);
        }
        std::vector<std::pair<DWORD, std::int64_t>> offs;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Short && (e.Word & 0xF0) == 0x80)
                offs.emplace_back(e.Word, e.DueNs);
        ASSERT_GE(offs.size(), expected.size()) << "cycles of " << run.front() << " ms first";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(offs[i].first, expected[i].first) << "note-off " << i;
            EXPECT_NEAR(static_cast<double>(offs[i].second),
                        static_cast<double>(expected[i].second), 1.0)
                << std::hex << "note-off " << offs[i].first << std::dec << " at the end of turn "
                << (i < 4 ? 0 : (i - 4) / 3 + 1) << ", cycles of " << run.front() << " ms first";
        }
        StopWhileCycling();
    }
}

// A queued note-off is due its duration after its note-on, however the cycles fall.
TEST_F(SequencerDue, QueuedMessagesKeepTheirSpacing)
{
    for (DWORD duration : {0u, 1u, 25u, 333u}) {
        Device->Clear();
        Cycle(3);
        Midi->NoteOn(0, 60, 100, duration);
        for (int i = 0; i < 40; ++i)
            Cycle(10);
        std::int64_t on = NotDated, off = NotDated;
        for (const auto& e : Device->Entries()) {
            if (e.Word == Word(0x90, 60, 100))
                on = e.DueNs;
            if (e.Word == Word(0x80, 60))
                off = e.DueNs;
        }
        ASSERT_NE(on, NotDated);
        ASSERT_NE(off, NotDated);
        EXPECT_EQ(off - on, std::int64_t{duration} * NsPerMs) << "duration " << duration;
    }
}

// What a program sends straight to the port carries no due time, and a device that has no use
// for one gets the plain call.
TEST_F(SequencerDue, DirectMessagesAreNotDated)
{
    Midi->ShortMsg(TShortMessage(0xB0, 7, 100));
    Midi->MidiReset(mrGSReset);
    for (const auto& e : Device->Entries())
        EXPECT_EQ(e.DueNs, NotDated);

    struct Plain : Platform::NullMidiDevice {
        bool Open() override { return true; }
        void ShortMsg(DWORD msg) override { Got.push_back(msg); }
        std::vector<DWORD> Got;
    } plain;
    HMIDIOUT port = nullptr;
    Platform::SetMidiOutDevice(&plain);
    ASSERT_EQ(midiOutOpen(&port, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    midiOutShortMsgAt(port, Word(0x90, 60, 1), 12345);
    midiOutClose(port);
    Platform::SetMidiOutDevice(Device.get());
    EXPECT_EQ(plain.Got, std::vector<DWORD>{Word(0x90, 60, 1)});
}

}  // namespace
}  // namespace PlaybackTest
