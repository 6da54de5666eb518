// The sequencer on its own: a song, elapsed time in, dated messages out; no thread, no window,
// no port.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "library/midi/vtmidi_sequencer.h"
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

}  // namespace
