// The sequencer on its own: a song, elapsed time in, dated messages out; no thread, no window,
// no port.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "library/midi/vtmidi_sequencer.h"
#include "platform/audio/midi_bytes.h"
#include "tests/midi/smf_builder.h"

namespace {

using namespace VantrelMidiSystem;
using SmfBuilder::Bytes;
using SmfBuilder::Track;
using TCycle = TMidiSequencer::TCycle;

struct Sent {
    std::uint32_t Word;  // status | data1 << 8 | data2 << 16; 0xF0 for a SysEx block
    std::int64_t DueNs;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << std::hex << s.Word << std::dec << "@" << s.DueNs;
}

class Recorder : public TMidiSink {
public:
    void SendShort(const TShortMessage& m, std::int64_t due) override
    {
        Out.push_back({m.Status | std::uint32_t{m.Data1} << 8 | std::uint32_t{m.Data2} << 16, due});
    }
    void SendLong(const TLongMessage&, std::int64_t due) override { Out.push_back({0xF0, due}); }
    std::vector<Sent> Out;
};

constexpr std::int64_t Ms = 1000000;

std::uint32_t Word(std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0)
{
    return status | std::uint32_t{d1} << 8 | std::uint32_t{d2} << 16;
}

// A song, a sequencer started on it at audio time 0, and the cycles run so far.
struct Rig {
    explicit Rig(const Bytes& file, bool loop = false)
    {
        Song.LoadFromMemory(file.data(), file.size(), "song");
        Sequencer.Reset();
        Sequencer.Start(Song, loop, 0);
    }
    TCycle Run(std::uint32_t elapsed)
    {
        NowNs += elapsed * Ms;
        return Sequencer.Advance(elapsed, NowNs);
    }
    TVantrelMidiData Song;
    Recorder Sink;
    TMidiSequencer Sequencer{Sink};
    std::int64_t NowNs = 0;
};

TEST(SequencerClass, TicksFollowElapsedTimeWithTheRemainderCarried)
{
    Rig rig(SmfBuilder::File(0, 480, {Track().End(100000)}));
    std::vector<std::uint32_t> positions;
    for (int i = 0; i < 5; ++i) {
        rig.Run(10);
        positions.push_back(rig.Sequencer.Position());
    }
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{9, 19, 28, 38, 48}));
    EXPECT_EQ(rig.Sequencer.Remainder(), 0u);
}

// Events fall due in the cycle that reaches them, each dated as far back as the position has run
// past its tick.
TEST(SequencerClass, EachMessageIsDatedAtItsOwnTick)
{
    Rig rig(SmfBuilder::File(0, 480,
                             {Track()
                                  .Event(48, {0x90, 60, 100})
                                  .Event(24, {0x80, 60, 0})
                                  .Event(0, {0xF0, 0x02, 0x7E, 0xF7})
                                  .End(480)}));
    rig.Run(50);  // 48 ticks: the note-on, exactly on time
    rig.Run(50);  // 96 ticks: the note-off at 72 and the block, 25 ms late
    const std::vector<Sent> expected = {
        {Word(0x90, 60, 100), 50 * Ms}, {0xF0, 75 * Ms}, {Word(0x80, 60), 75 * Ms}};
    EXPECT_EQ(rig.Sink.Out, expected);
}

TEST(SequencerClass, HowACycleEnds)
{
    const struct Case {
        const char* What;
        Bytes File;
        bool Loop;
        std::function<void(Rig&)> Before;
        int Cycles;
        TCycle Last;
        std::vector<std::uint32_t> Words;  // what the song sent, undated
    } cases[] = {
        {"the end of a song without loop, its notes released",
         SmfBuilder::File(0, 480, {Track().Event(0, {0x90, 60, 100}).End(96)}),
         false,
         [](Rig&) {},
         10,
         TCycle::Ended,
         {Word(0x90, 60, 100), Word(0x80, 60)}},
        {"a loop goes on past its end, no note left sounding",
         SmfBuilder::File(0, 480, {Track().Event(0, {0x90, 60, 100}).End(96)}),
         true,
         [](Rig&) {},
         10,
         TCycle::Playing,
         {Word(0x90, 60, 100), Word(0x80, 60), Word(0x90, 60, 100)}},
        {"a fade runs out and lets go of the notes",
         SmfBuilder::File(0, 480, {Track().Event(0, {0x90, 60, 100}).End(9600)}),
         false,
         [](Rig& r) { r.Sequencer.SetFadeOut(30); },
         3,
         TCycle::Faded,
         {Word(0x90, 60, 100), Word(0x80, 60)}},
        {"a muted channel's notes are not sent",
         SmfBuilder::File(0, 480,
                          {Track().Event(0, {0x92, 60, 100}).Event(0, {0x90, 62, 100}).End(96)}),
         false,
         [](Rig& r) { r.Sequencer.SetMuted(1 << 2); },
         10,
         TCycle::Ended,
         {Word(0x90, 62, 100), Word(0x80, 62)}},
    };
    for (const Case& c : cases) {
        Rig rig(c.File, c.Loop);
        c.Before(rig);
        TCycle last = TCycle::Playing;
        for (int i = 0; i < c.Cycles && last == TCycle::Playing; ++i)
            last = rig.Run(10);
        EXPECT_EQ(last, c.Last) << c.What;
        std::vector<std::uint32_t> words;
        for (const Sent& s : rig.Sink.Out)
            if ((s.Word & 0xF0) != 0xB0)  // the fade's volume steps are not the song's
                words.push_back(s.Word);
        EXPECT_EQ(words, c.Words) << c.What;
    }
}

// The time of each tick along a tempo map given per tick, in ns.
double TickTimeNs(const std::vector<std::uint32_t>& tempoAt, std::uint32_t tick, int division)
{
    double us = 0;
    for (std::uint32_t t = 0; t < tick; ++t)
        us += static_cast<double>(tempoAt[t]) / division;
    return us * 1000;
}

// Whatever the number of tempo changes one cycle passes, every event it sends is dated at its
// own tick's time along the tempo map.
TEST(SequencerClass, AnyNumberOfTempoChangesInACycleDateEveryEvent)
{
    constexpr int Division = 96;
    const std::uint32_t tempi[] = {400000, 700000, 250000, 1000000, 333333};
    std::vector<std::uint32_t> tempoAt;
    Track song;
    for (int change = 0; change < 30; ++change) {
        const std::uint32_t tempo = tempi[change % std::size(tempi)];
        song.Tempo(0, tempo).Event(0, {0x90, static_cast<std::uint8_t>(30 + change), 100});
        song.Event(2, {0x80, static_cast<std::uint8_t>(30 + change), 0}).Event(2, {0xBF, 1, 0});
        tempoAt.insert(tempoAt.end(), 4, tempo);
    }
    tempoAt.push_back(tempi[0]);
    const std::vector<std::uint32_t> cycles[] = {{1000}, {10}, {7, 13, 1, 31, 0, 38}, {333}};
    for (const auto& run : cycles) {
        Rig rig(SmfBuilder::File(0, Division, {Track(song).End(96)}));
        for (std::size_t i = 0; rig.Run(run[i % run.size()]) == TCycle::Playing; ++i) {}
        int checked = 0;
        for (const Sent& s : rig.Sink.Out) {
            if ((s.Word & 0xE0) != 0x80)
                continue;
            const int change = static_cast<int>((s.Word >> 8) & 0x7F) - 30;
            const std::uint32_t tick = 4 * change + ((s.Word & 0xF0) == 0x80 ? 2 : 0);
            EXPECT_NEAR(static_cast<double>(s.DueNs), TickTimeNs(tempoAt, tick, Division), 2.0)
                << "tick " << tick << ", cycles of " << run.front() << " ms first";
            ++checked;
        }
        EXPECT_EQ(checked, 60) << "cycles of " << run.front() << " ms first";
    }
}

// A loop whose start plays slower than its end: after each jump the turn goes on at the start's
// tempo, its notes dated there, and turns keep their length.
TEST(SequencerClass, ATurnAfterTheJumpPlaysAtTheLoopStartsTempo)
{
    // 1 s to the loop start (1 000 000 us a quarter), 1 s on at that tempo, then 250 ms at
    // 250 000 us to the end: the turn lasts 1.25 s.
    const Bytes file = SmfBuilder::File(0, 480,
                                        {Track()
                                             .Tempo(0, 1000000)
                                             .Text(480, 0x06, "RepeatStart")
                                             .Event(0, {0x90, 60, 100})
                                             .Event(20, {0x90, 62, 100})
                                             .Tempo(460, 250000)
                                             .Event(40, {0x90, 64, 100})
                                             .Text(440, 0x06, "RepeatEnd")
                                             .End()});
    const double firstMs[] = {1000.0, 1000.0 + 20 * 1000.0 / 480, 2000.0 + 40 * 250.0 / 480};
    const std::vector<std::uint32_t> cycles[] = {{10}, {7, 13, 1, 31, 0, 38}, {50}, {333}};
    for (const auto& run : cycles) {
        Rig rig(file, true);
        for (std::size_t i = 0; rig.NowNs < 5900 * Ms; ++i)
            rig.Run(run[i % run.size()]);
        int turns[3] = {};
        for (const Sent& s : rig.Sink.Out) {
            if ((s.Word & 0xF0) != 0x90)
                continue;
            const int note = (static_cast<int>((s.Word >> 8) & 0x7F) - 60) / 2;
            const double expected = (firstMs[note] + 1250.0 * turns[note]) * Ms;
            EXPECT_NEAR(static_cast<double>(s.DueNs), expected, 2.0)
                << "note " << 60 + 2 * note << ", turn " << turns[note] << ", cycles of "
                << run.front() << " ms first";
            ++turns[note];
        }
        EXPECT_EQ(turns[0], 4) << "cycles of " << run.front() << " ms first";
    }
}

// At the jump each pedal becomes what the song has at the loop start, counted from its last
// device reset; the change is due at the end.
TEST(SequencerClass, AtTheJumpThePedalsBecomeTheLoopStarts)
{
    const Bytes gmOn{0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const struct Case {
        const char* What;
        std::uint8_t Pedal;
        Track Before;  // up to tick 240
    } cases[] = {
        {"sustain", 64, Track().Event(240, {0xBF, 1, 0})},
        {"sostenuto", 66, Track().Event(240, {0xBF, 1, 0})},
        {"sustain let go by the song's reset", 64,
         Track().Event(0, {0xB0, 64, 127}).SysEx(240, 0xF0, gmOn)},
        {"sostenuto let go by the song's reset", 66,
         Track().Event(0, {0xB0, 66, 127}).SysEx(240, 0xF0, gmOn)},
    };
    for (const Case& c : cases) {
        Rig rig(SmfBuilder::File(0, 480,
                                 {Track(c.Before)
                                      .Text(240, 0x06, "RepeatStart")
                                      .Event(0, {0x90, 60, 100})
                                      .Event(120, {0xB0, c.Pedal, 127})
                                      .Text(360, 0x06, "RepeatEnd")
                                      .End()}),
                true);
        for (int i = 0; i < 110; ++i)
            rig.Run(10);
        std::vector<Sent> pedal;
        for (const Sent& s : rig.Sink.Out)
            if ((s.Word & 0xFFFF) == Word(0xB0, c.Pedal))
                pedal.push_back(s);
        ASSERT_FALSE(pedal.empty()) << c.What;
        EXPECT_EQ(pedal.back(), (Sent{Word(0xB0, c.Pedal, 0), 1000 * Ms})) << c.What;
    }
}

// The song's own reset lets go of its pedals and puts its volumes back: a resume presses no
// pedal and a fade starts from the reset's volume.
TEST(SequencerClass, TheSongsOwnResetClearsWhatTheSequencerKeeps)
{
    const Bytes gmOn{0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes gsReset{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const struct Case {
        const char* What;
        Bytes Reset;
        std::function<void(Rig&)> Then;
        std::vector<std::uint32_t> Controls;  // channel 0's, sent by Then
    } cases[] = {
        {"pedals put back after GM System On",
         gmOn,
         [](Rig& r) { r.Sequencer.RestorePedals(); },
         {}},
        {"pedals let go after a GS reset", gsReset, [](Rig& r) { r.Sequencer.Silence(); }, {}},
        {"a fade from the volume after GM System On",
         gmOn,
         [](Rig& r) {
             r.Sequencer.SetFadeOut(1000);
             r.Run(10);
         },
         {Word(0xB0, 7, 99)}},
    };
    for (const Case& c : cases) {
        Rig rig(SmfBuilder::File(0, 480,
                                 {Track()
                                      .Event(0, {0xB0, 7, 40})
                                      .Event(0, {0xB0, 64, 127})
                                      .Event(0, {0xB0, 66, 127})
                                      .SysEx(240, 0xF0, c.Reset)
                                      .End(9600)}));
        rig.Run(300);
        rig.Sink.Out.clear();
        c.Then(rig);
        std::vector<std::uint32_t> controls;
        for (const Sent& s : rig.Sink.Out)
            if ((s.Word & 0xFF) == 0xB0)
                controls.push_back(s.Word);
        EXPECT_EQ(controls, c.Controls) << c.What;
    }
}

}  // namespace
