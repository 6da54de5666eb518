// Song length and position on the tempo map, the tempo ratio, and the player operations' errors.
#include <cmath>
#include <functional>
#include <limits>

#include "library/support/vterrors.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

using VantrelSystem::EVtMidi;
using PlayerTime = Playback;

TEST_F(PlayerTime, SongLengthFollowsTheTempoMapToTheLatestEndOfTrack)
{
    // For example, "faster from the middle": 960 ticks at 500 ms a quarter are 1000 ms, and the
    // next 960 at 250 ms are 500 ms, 1500 in all. In the two-track case, one track's tempo change
    // times the other's rest: 1000 + 960 ticks at 1000 ms a quarter = 3000.
    const struct {
        const char* What;
        std::vector<Track> Tracks;
        DWORD Ms;
    } cases[] = {
        {"no events", {Track().End()}, 0},
        {"default tempo", {Track().Event(960, NoteOnBytes(60)).End(960)}, 2000},
        {"a closing rest counts", {Track().Event(0, NoteOnBytes(60)).End(1920)}, 2000},
        {"one tempo", {Track().Tempo(0, 1000000).End(960)}, 2000},
        {"faster from the middle", {Track().Tempo(960, 250000).End(960)}, 1500},
        {"whole milliseconds a quarter, as played", {Track().Tempo(0, 333333).End(480)}, 333},
        {"the longer track, the tempo in the other",
         {Track().Tempo(960, 1000000).End(), Track().Event(0, NoteOnBytes(60)).End(1920)},
         3000},
    };
    for (const auto& c : cases) {
        Midi->DeleteAllData();
        // One track makes a format 0 file and more make format 1; each file has 480 ticks a
        // quarter.
        const std::uint16_t format = c.Tracks.size() > 1 ? 1 : 0;
        Bytes file = SmfBuilder::Header(format, static_cast<std::uint16_t>(c.Tracks.size()), 480);
        for (const Track& track : c.Tracks)
            SmfBuilder::Append(file, SmfBuilder::Chunk("MTrk", track.Data()));
        SmfBuilder::TempFile song(file);
        Midi->CreateData("01", song.Path());
        // 333333 µs a quarter gives 333 ms for 480 ticks, not 333.333: the length is measured in
        // whole milliseconds a quarter.
        EXPECT_EQ(Midi->GetDataTime("01"), c.Ms) << c.What;
    }
}

TEST_F(PlayerTime, PositionFollowsTheTempoMap)
{
    // 1000 ms at 500 ms a quarter, then 250 ms a quarter: 2000 ms in all.
    Load({Track().Tempo(960, 250000).Event(0, NoteOnBytes(60)).End(1920)});
    EXPECT_EQ(Midi->GetPlayTime(), 0u) << "nothing plays";
    Start(false);
    // Each 10 ms cycle must move the position by exactly 10 ms on both sides of the tempo change
    // at 1000 ms. ASSERT stops at the first miss, and the loop ends at 1990 ms, before the end.
    for (DWORD ms = 10; ms < 2000; ms += 10) {
        Cycle(10);
        ASSERT_EQ(Midi->GetPlayTime(), ms) << "tick " << Midi->GetDeltaTime();
    }
    EXPECT_EQ(Midi->GetDataTime("01"), 2000u);
}

// A song that plays on for an hour at least.
Track Long()
{
    // 0x0FFFFFFF is the largest delta a standard MIDI file's variable-length quantity holds:
    // 268435455 ticks, over 77 hours at 500 ms a quarter.
    return Track().Event(0x0FFFFFFF, NoteOnBytes(60)).End();
}

TEST_F(PlayerTime, TempoRatioScalesTheSongsClock)
{
    const struct {
        double Ratio;
        // The ratio is held between 0.25 and 4: 10 and infinity give 4000 ms, while 0.1 and -1
        // give 250 ms.
        DWORD Ms;  // song time after one second
    } cases[] = {
        {2.0, 2000},
        {0.5, 500},
        {1.0, 1000},
        {1.25, 1250},
        {10.0, 4000},
        {0.1, 250},
        {std::numeric_limits<double>::infinity(), 4000},
        {-1.0, 250},
    };
    Load({Long()});
    for (const auto& c : cases) {
        // Set before Start and kept across it; Start puts the position back at 0 for each case.
        Midi->SetTempoRatio(c.Ratio);
        Start(false);
        for (int i = 0; i < 100; ++i)
            Cycle(10);
        EXPECT_EQ(Midi->GetPlayTime(), c.Ms) << "ratio " << c.Ratio;
        // Ticks follow song time at the written 500 ms a quarter, so 2000 ms is 1920 ticks.
        EXPECT_EQ(Midi->GetDeltaTime(), c.Ms * 480 / 500) << "ratio " << c.Ratio;
        EXPECT_EQ(Midi->GetMusicTempo(), 500000u) << "the written tempo, ratio " << c.Ratio;
        StopWhileCycling();
    }
    Midi->SetTempoRatio(2.0);
    // NaN is set on top of 2.0, so 50 cycles (500 ms) at 2.0 must reach 1000 ms.
    Midi->SetTempoRatio(std::nan(""));
    Start(false);
    for (int i = 0; i < 50; ++i)
        Cycle(10);
    EXPECT_EQ(Midi->GetPlayTime(), 1000u) << "NaN leaves the ratio as it was";
}

TEST_F(PlayerTime, TempoRatioLosesNothingOverLongRuns)
{
    const double ratios[] = {1.1, 0.3, 3.7, 0.999};
    // Cycles of 0 and 1 ms are included; 600 rounds make 60 s of clock in 4200 cycles.
    const DWORD lengths[] = {7, 13, 10, 31, 1, 0, 38};  // 100 ms in all
    Load({Long()});
    for (double ratio : ratios) {
        Midi->SetTempoRatio(ratio);
        Start(false);
        for (int round = 0; round < 600; ++round)
            for (DWORD ms : lengths)
                Cycle(ms);
        // The song time must come out exact, with nothing lost to rounding per cycle. For example,
        // 1.1 gives 66000 ms and 63360 ticks, and 0.999 gives 59940 ms.
        const auto songMs = static_cast<DWORD>(std::lround(60000 * ratio));
        EXPECT_EQ(Midi->GetPlayTime(), songMs) << "ratio " << ratio;
        EXPECT_EQ(Midi->GetDeltaTime(), songMs * 480 / 500) << "ratio " << ratio;
        StopWhileCycling();
    }
}

// The ratio changed while a song plays: the position adds up each stretch at its own speed.
TEST_F(PlayerTime, TempoRatioChangedDuringPlayKeepsThePosition)
{
    Load({Long()});
    Start(false);
    // Each stretch adds its clock time times its ratio: 1000, then 500 × 2, 1000 × 0.5 and 400 ×
    // 1.25, giving 1000, 2000, 2500 and 3000 ms.
    const struct {
        double Ratio;
        int Cycles;
        DWORD PlayMs;  // after the stretch
    } stretches[] = {{1.0, 100, 1000}, {2.0, 50, 2000}, {0.5, 100, 2500}, {1.25, 40, 3000}};
    for (const auto& s : stretches) {
        Midi->SetTempoRatio(s.Ratio);
        for (int i = 0; i < s.Cycles; ++i)
            Cycle(10);
        EXPECT_EQ(Midi->GetPlayTime(), s.PlayMs) << "after the stretch at " << s.Ratio;
    }
}

// A loop jump takes the position back to the loop start, and it counts on from there.
TEST_F(PlayerTime, PlayTimeFollowsALoopJump)
{
    // Loop start at 500 ms, loop end at 1500 ms.
    Load({Track()
              .Text(480, 0x06, "RepeatStart")
              .Event(0, NoteOnBytes(60))
              .Event(960, {0x80, 60, 0})
              .Text(0, 0x06, "RepeatEnd")
              .End(480)});
    Start(true);
    // RepeatStart is at tick 480 (500 ms) and RepeatEnd at 1440 (1500 ms). After 1400 ms, 100 ms
    // more reach the loop end and go back to 500; 300 ms more make 800, and 700 ms more come round
    // to 500 again.
    const struct {
        int Cycles;
        DWORD PlayMs;
    } checks[] = {{140, 1400}, {10, 500}, {30, 800}, {70, 500}};
    for (const auto& c : checks) {
        for (int i = 0; i < c.Cycles; ++i)
            Cycle(10);
        EXPECT_EQ(Midi->GetPlayTime(), c.PlayMs);
    }
}

TEST_F(PlayerTime, GetDataTimeNeedsNoInitButAKnownName)
{
    Load({Track().End(960)});
    // After CleanUp the length can still be read: 960 ticks at the default tempo are 1000 ms.
    Midi->CleanUp();
    EXPECT_EQ(Midi->GetDataTime("01"), 1000u);
    try {
        Midi->GetDataTime("02");
        ADD_FAILURE() << "an unknown name was measured";
    } catch (const EVtMidi& e) {
        // The message names the missing data, 02.
        EXPECT_EQ(e.Message, "TVantrelMidi エラー\n\nデータが存在しません。\nデータ名：02");
    }
}

TEST_F(PlayerTime, PlayerOperationsRefuseToRunBeforeInit)
{
    Midi->CleanUp();
    Device->Clear();
    const NamedOperation operations[] = {
        {"GetPlayTime", [](TVantrelMidi& m) { m.GetPlayTime(); }},
        {"Seek", [](TVantrelMidi& m) { m.Seek(0); }},
        {"Pause", [](TVantrelMidi& m) { m.Pause(); }},
        {"Resume", [](TVantrelMidi& m) { m.Resume(); }},
        {"GetPaused", [](TVantrelMidi& m) { m.GetPaused(); }},
        {"SetTempoRatio", [](TVantrelMidi& m) { m.SetTempoRatio(2.0); }},
        {"SetChannelMute", [](TVantrelMidi& m) { m.SetChannelMute(0, true); }},
        {"SetLoopCount", [](TVantrelMidi& m) { m.SetLoopCount(2); }},
        {"SetTranspose", [](TVantrelMidi& m) { m.SetTranspose(2); }},
        {"SetTrackMute", [](TVantrelMidi& m) { m.SetTrackMute(0, true); }},
        {"SetTrackSolo", [](TVantrelMidi& m) { m.SetTrackSolo(0, true); }},
    };
    // Each operation runs on the cleaned-up player and must be refused; none of them may reach the
    // device.
    ExpectEachRefusedBeforeInit(*Midi, operations);
    EXPECT_TRUE(Device->Entries().empty());
}

}  // namespace
}  // namespace PlaybackTest
