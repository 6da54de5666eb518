// Cues of a playing song through the capture device: each reaches OnCue in song order, in the
// cycle its notes are due, dated as they are; bars and beats across a signature change, at a
// tempo ratio, once per loop turn, after a seek, and only while a handler is set.
#include <algorithm>
#include <cstdlib>

#include "tests/doubles/platform_doubles.h"
#include "tests/midi/sequencer_fixture.h"

using namespace Platform;

namespace PlaybackTest {
namespace {

struct HeardCue {
    TVantrelMidiCue Cue;
    DWORD At;  // the clock when it reached OnCue
};

constexpr std::uint8_t Marker = 0x06, CuePoint = 0x07, Lyric = 0x05, Text = 0x01;

class PlayerCues : public Playback {
protected:
    void SetUp() override
    {
        Playback::SetUp();
        Platform::SetAudioClock(&Audio);
        Listen();
    }
    void TearDown() override
    {
        Playback::TearDown();
        Platform::SetAudioClock(nullptr);
    }
    void Listen()
    {
        Midi->SetOnCue([this](TObject*, const TVantrelMidiCue& cue) {
            Heard.push_back({cue, Clock.Now()});
        });
    }
    // Cycles of 10 ms for Ms, the posted messages run after each.
    void PlayFor(DWORD ms)
    {
        for (DWORD t = 0; t < ms; t += 10) {
            Cycle(10);
            Platform::DispatchPostedMessages();
        }
    }
    // When each note-on of the note was due, in ms on the clock.
    std::vector<double> NoteDueMs(int note) const
    {
        std::vector<double> due;
        for (const auto& e : Device->Entries())
            if (e.What == Kind::Short && (e.Word & 0xF0) == 0x90 &&
                static_cast<int>((e.Word >> 8) & 0x7F) == note)
                due.push_back(static_cast<double>(e.DueNs) / 1e6);
        return due;
    }

    Doubles::FollowingAudioClock Audio{Clock};
    std::vector<HeardCue> Heard;
};

struct ExpectedCue {
    TVantrelMidiCueKind Kind;
    const char* Text;
    std::uint32_t Tick;
    std::uint32_t Bar, Beat;
};

// 3/4 at 500 ms a quarter, 250 ms a quarter from tick 960, 4/4 from bar 2 (tick 1440), a text
// of each kind. The second track plays note 40 + i at the i-th tick where a cue lies.
const std::uint32_t CueTicks[] = {0, 480, 960, 1440, 1680, 1920, 2160, 2400, 2880, 3360};
const std::uint32_t CueMs[] = {0, 500, 1000, 1250, 1375, 1500, 1625, 1750, 2000, 2250};

Track Signature(Track track, std::uint32_t delta, std::uint8_t numerator)
{
    return track.Meta(delta, 0x58, {numerator, 2, 24, 8});
}

std::vector<Track> SignatureSong()
{
    Track conductor = Signature(Track().Tempo(0, 500000), 0, 3).Text(0, Marker, "intro");
    conductor = Signature(conductor.Tempo(960, 250000), 480, 4).Text(0, Marker, "verse");
    conductor.Text(240, CuePoint, "hit").Text(240, Lyric, "la").Text(240, Text, "txt").End(1680);
    Track notes;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < std::size(CueTicks); ++i) {
        notes.Event(CueTicks[i] - at, NoteOnBytes(static_cast<std::uint8_t>(40 + i)));
        at = CueTicks[i];
    }
    return {conductor, notes.End(3840 - at)};
}

const ExpectedCue SignatureCues[] = {
    {ckBar, "", 0, 1, 1},     {ckBeat, "", 0, 1, 1},           {ckMarker, "intro", 0, 0, 0},
    {ckBeat, "", 480, 1, 2},  {ckBeat, "", 960, 1, 3},         {ckBar, "", 1440, 2, 1},
    {ckBeat, "", 1440, 2, 1}, {ckMarker, "verse", 1440, 0, 0}, {ckCuePoint, "hit", 1680, 0, 0},
    {ckBeat, "", 1920, 2, 2}, {ckLyric, "la", 1920, 0, 0},     {ckText, "txt", 2160, 0, 0},
    {ckBeat, "", 2400, 2, 3}, {ckBeat, "", 2880, 2, 4},        {ckBar, "", 3360, 3, 1},
    {ckBeat, "", 3360, 3, 1},
};

std::size_t TickIndex(std::uint32_t tick)
{
    return static_cast<std::size_t>(std::find(std::begin(CueTicks), std::end(CueTicks), tick) -
                                    std::begin(CueTicks));
}

TEST_F(PlayerCues, EachCueIsHeardWithTheNotesOfItsTick)
{
    for (double ratio : {1.0, 2.0}) {
        Midi->DeleteAllData();
        const std::vector<Track> tracks = SignatureSong();
        Load({tracks[0], tracks[1]});
        Midi->SetTempoRatio(ratio);
        Heard.clear();
        const DWORD startMs = Clock.Now();
        Start(false);
        PlayFor(3000);
        ASSERT_EQ(DispatchEnds(), ratio == 1.0 ? 1 : 2) << "ratio " << ratio << ": the song ended";
        ASSERT_EQ(Heard.size(), std::size(SignatureCues)) << "ratio " << ratio;
        for (std::size_t i = 0; i < Heard.size(); ++i) {
            const ExpectedCue& want = SignatureCues[i];
            const TVantrelMidiCue& got = Heard[i].Cue;
            const std::size_t at = TickIndex(want.Tick);
            SCOPED_TRACE(testing::Message()
                         << "ratio " << ratio << ", cue " << i << " at tick " << want.Tick);
            EXPECT_EQ(got.Kind, want.Kind);
            EXPECT_EQ(got.Text, want.Text);
            EXPECT_EQ(got.Bar, want.Bar);
            EXPECT_EQ(got.Beat, want.Beat);
            EXPECT_EQ(got.Time, CueMs[at]);
            const std::vector<double> due = NoteDueMs(static_cast<int>(40 + at));
            ASSERT_EQ(due.size(), 1u);
            EXPECT_NEAR((due[0] - startMs) * ratio, got.Time, 1.0) << "dated as its note";
            EXPECT_GE(Heard[i].At, due[0]) << "not before it is due";
            EXPECT_LE(Heard[i].At, due[0] + 10) << "in the cycle that passed it";
        }
    }
}

// Notes 60, 61 and 62 at the song's start, its loop start and between; 4/4 at 500 ms a
// quarter, a loop turn of 1000 ms. The loop end's own marker is never reached while looping.
TEST_F(PlayerCues, EachLoopTurnDeliversItsCuesAgain)
{
    Track song;
    song.Text(0, Marker, "A").Event(0, NoteOnBytes(60)).Text(960, Marker, "loopStart");
    song.Event(0, NoteOnBytes(61)).Text(240, Marker, "B").Event(0, NoteOnBytes(62));
    Load({song.Text(720, Marker, "loopEnd").End(480)});
    Start(true);
    PlayFor(3900);
    struct LoopCue {
        TVantrelMidiCueKind Kind;
        const char* Text;
        std::uint32_t Ms, Beat;
    };
    std::vector<LoopCue> expected = {
        {ckBar, "", 0, 1}, {ckBeat, "", 0, 1}, {ckMarker, "A", 0, 0}, {ckBeat, "", 500, 2}};
    for (int turn = 0; turn < 3; ++turn)
        expected.insert(expected.end(), {{ckBeat, "", 1000, 3},
                                         {ckMarker, "loopStart", 1000, 0},
                                         {ckMarker, "B", 1250, 0},
                                         {ckBeat, "", 1500, 4}});
    ASSERT_EQ(Heard.size(), expected.size());
    std::vector<DWORD> heardB;
    for (std::size_t i = 0; i < Heard.size(); ++i) {
        const TVantrelMidiCue& got = Heard[i].Cue;
        EXPECT_EQ(got.Kind, expected[i].Kind) << "cue " << i;
        EXPECT_EQ(got.Text, expected[i].Text) << "cue " << i;
        EXPECT_EQ(got.Beat, expected[i].Beat) << "cue " << i;
        EXPECT_EQ(got.Bar, expected[i].Beat ? 1u : 0u) << "cue " << i;
        EXPECT_EQ(got.Time, expected[i].Ms) << "song ms, cue " << i;
        if (got.Text == "B")
            heardB.push_back(Heard[i].At);
    }
    const std::vector<double> due = NoteDueMs(62);
    ASSERT_EQ(due.size(), 3u);
    for (std::size_t turn = 0; turn < 3; ++turn) {
        EXPECT_NEAR(due[turn], 1250.0 + 1000.0 * static_cast<double>(turn), 1.0) << turn;
        EXPECT_GE(heardB[turn], due[turn]) << "turn " << turn;
        EXPECT_LE(heardB[turn], due[turn] + 10) << "turn " << turn;
    }
}

TEST_F(PlayerCues, ASeekGoesOnFromItsNewPlace)
{
    const std::vector<Track> tracks = SignatureSong();
    Load({tracks[0], tracks[1]});
    Start(false);
    PlayFor(600);
    ASSERT_EQ(Heard.size(), 4u) << "up to beat 2 of bar 1";
    Midi->Seek(1300);
    PlayFor(100);
    ASSERT_GE(Heard.size(), 5u);
    EXPECT_EQ(Heard[4].Cue.Text, "hit") << "the first cue after 1300 ms";
    EXPECT_EQ(Heard[4].Cue.Time, 1375u);

    Midi->Seek(0);
    Heard.clear();
    PlayFor(10);
    ASSERT_EQ(Heard.size(), 3u) << "back at the start, its cues again";
    EXPECT_EQ(Heard[2].Cue.Text, "intro");
}

// Without a handler nothing is passed on, and one set again takes up where the song is.
TEST_F(PlayerCues, CuesFollowTheHandler)
{
    const std::vector<Track> tracks = SignatureSong();
    Load({tracks[0], tracks[1]});
    Start(false);
    PlayFor(600);
    ASSERT_EQ(Heard.size(), 4u);
    Midi->SetOnCue(nullptr);
    EXPECT_FALSE(Midi->GetOnCue());
    PlayFor(800);
    ASSERT_EQ(Heard.size(), 4u);
    Listen();
    PlayFor(200);
    ASSERT_EQ(Heard.size(), 6u) << "beat 2 of bar 2 and its lyric";
    EXPECT_EQ(Heard[4].Cue.Time, 1500u);
    EXPECT_EQ(Heard[5].Cue.Text, "la");
}

}  // namespace
}  // namespace PlaybackTest
