// Bar:beat:tick over time-signature changes, the changes taken from a loaded song, and clock
// times.
#include <gtest/gtest.h>

#include "tests/midi/smf_builder.h"
#include "tools/vtplay/bar_position.h"

namespace {
using SmfBuilder::Track;
using VtPlay::BarBeatTick;
using VtPlay::TimeSignature;

Track& Signature(Track& t, std::uint32_t delta, std::uint8_t numerator, std::uint8_t power)
{
    return t.Meta(delta, 0x58, {numerator, power, 24, 8});
}

// The signatures come from the loaded song: every track's, in time order.
TEST(VtPlayBarPosition, TakesEverySignatureOfEveryTrackInTimeOrder)
{
    // The conductor track changes 4/4 -> 3/4 at bar 3 and -> 6/8 later; another track, with
    // notes and SysEx before its change, has a 5/4 between them.
    Track conductor;
    Signature(conductor, 0, 4, 2).Tempo(0, 500000);
    Signature(conductor, 960, 3, 2);
    Signature(conductor, 720, 6, 3).End();
    Track other;
    other.Event(0, {0x90, 60, 100})
        .Event(10, {60, 0})  // running status
        .SysEx(10, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .Event(0, {0xC0, 5});
    Signature(other, 1000, 5, 2).End();
    const SmfBuilder::Bytes file = SmfBuilder::File(1, 240, {conductor, other});
    VantrelMidiSystem::TVantrelMidiData song;
    song.LoadFromMemory(file.data(), file.size(), "song.mid");

    const std::vector<TimeSignature> expected = {
        {0, 4, 2}, {960, 3, 2}, {1020, 5, 2}, {1680, 6, 3}};
    EXPECT_EQ(VtPlay::SignaturesOf(song), expected);
}

TEST(VtPlayBarPosition, CountsBarsAcrossSignatureChanges)
{
    // 480 ticks a quarter: 2 bars of 4/4 (3840), 3 bars of 3/4 (1440 each) to 8160, then 6/8
    // (eighth-note beats of 240, bars of 1440); a 2/2 set in the middle of a 6/8 bar at 9000.
    const std::vector<TimeSignature> song = {{3840, 3, 2}, {8160, 6, 3}, {9000, 2, 1}};
    const struct {
        std::uint32_t Tick;
        BarBeatTick Position;
    } cases[] = {
        {0, {1, 1, 0}},      {479, {1, 1, 479}},
        {480, {1, 2, 0}},    {1920, {2, 1, 0}},
        {3839, {2, 4, 479}}, {3840, {3, 1, 0}},
        {5280, {4, 1, 0}},   {8159, {5, 3, 479}},
        {8160, {6, 1, 0}},   {8400, {6, 2, 0}},
        {8999, {6, 4, 119}}, {9000, {7, 1, 0}},  // a change mid-bar starts a new bar
        {10920, {8, 1, 0}},                      // 2/2: half-note beats of 960
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VtPlay::FormatPosition(VtPlay::PositionAt(c.Tick, 480, song)),
                  VtPlay::FormatPosition(c.Position))
            << "tick " << c.Tick;
    }
    EXPECT_EQ(VtPlay::FormatSignature(VtPlay::SignatureAt(100, song)), "4/4");
    EXPECT_EQ(VtPlay::FormatSignature(VtPlay::SignatureAt(8200, song)), "6/8");
}

TEST(VtPlayBarPosition, OddValuesNeverDivideByZero)
{
    // No division, a numerator of 0 and a beat shorter than a tick still give a position.
    EXPECT_EQ(VtPlay::FormatPosition(VtPlay::PositionAt(100, 0, {})), "1:1:100");
    EXPECT_EQ(VtPlay::FormatPosition(VtPlay::PositionAt(20, 96, {{0, 0, 2}})), "1:1:020");
    EXPECT_EQ(VtPlay::FormatPosition(VtPlay::PositionAt(5, 4, {{0, 4, 30}})), "2:2:000");
}

TEST(VtPlayBarPosition, FormatsClockTimes)
{
    EXPECT_EQ(VtPlay::FormatClock(0), "0:00");
    EXPECT_EQ(VtPlay::FormatClock(59999), "0:59");
    EXPECT_EQ(VtPlay::FormatClock(61000), "1:01");
    EXPECT_EQ(VtPlay::FormatClock(3600000), "60:00");
}

}  // namespace
