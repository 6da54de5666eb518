// What a song says of itself: the loader's timed text lists and the component's song info, with
// times in ms through tempo changes and a karaoke file's syllables as lyrics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/midi/vtmidi.h"
#include "library/support/vterrors.h"
#include "tests/midi/smf_builder.h"

using namespace Platform;
using namespace VantrelMidiSystem;
using namespace SmfBuilder;

namespace {

constexpr std::uint8_t Text = 0x01, Copyright = 0x02, Name = 0x03, Lyric = 0x05, Marker = 0x06,
                       CuePoint = 0x07;

// Writes the time-signature meta event (type 58): the numerator, the denominator as a power of two
// (2 means quarter notes), 24 clocks per click and 8 thirty-seconds per quarter. It returns the
// track so calls can chain.
Track& Signature(Track& track, std::uint32_t delta, std::uint8_t numerator, std::uint8_t power)
{
    return track.Meta(delta, 0x58, {numerator, power, 24, 8});
}

// Three tracks at 480 a quarter: 500 ms a quarter, then 250 ms from tick 960. Ticks 480, 960,
// 1440 and 1920 lie at 500, 1000, 1250 and 1500 ms. The last track has no name.
Bytes AllKinds()
{
    // The deltas accumulate: marker A falls on tick 480, the 250000 tempo on 960, the 4/4
    // signature on 1440 and marker B on 1920.
    Track conductor;
    conductor.Text(0, Name, "Title").Text(0, Copyright, "(c) us").Tempo(0, 500000);
    Signature(conductor, 0, 3, 2).Text(480, Marker, "A").Tempo(480, 250000);
    Signature(conductor, 480, 4, 2).Text(480, Marker, "B").End();
    Track lead;
    // Both names are at tick 0. The lyric and the cue point are at 480, and "hello" is at 960.
    lead.Text(0, Name, "Lead").Text(0, Name, "Lead again").Text(480, Lyric, "la");
    lead.Text(0, CuePoint, "go").Text(480, Text, "hello").End();
    Track other;
    other.Text(480, Marker, "C").Text(0, Copyright, "(c) them").End(1440);
    return File(1, 480, {conductor, lead, other});
}

// One wanted entry: the text, its tick and the zero-based index of its track.
struct Expected {
    const char* Text;
    std::uint32_t Time;
    std::uint32_t Track;
};

void ExpectTexts(const TTimedTextList& got, const std::vector<Expected>& want, const char* what)
{
    // ASSERT returns from this helper only, so a size mismatch skips the element checks, and the
    // calling test continues.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].Text, want[i].Text) << what << " " << i;
        EXPECT_EQ(got[i].Time, want[i].Time) << what << " " << i;
        EXPECT_EQ(got[i].Track, want[i].Track) << what << " " << i;
    }
}

void ExpectSongTexts(const std::vector<TVantrelMidiSongText>& got,
                     const std::vector<std::pair<const char*, std::uint32_t>>& want,
                     const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].Text, want[i].first) << what << " " << i;
        EXPECT_EQ(got[i].Time, want[i].second) << what << " " << i;
    }
}

TEST(SongTexts, EachKindIsFiledWithItsTickAndTrackInTimeOrder)
{
    const Bytes file = AllKinds();
    TVantrelMidiData data;
    data.LoadFromMemory(file.data(), file.size(), "all");
    EXPECT_EQ(data.TrackCount, 3u);
    // A and C share tick 480, and the track-0 entry comes before the track-2 entry.
    ExpectTexts(data.Markers, {{"A", 480, 0}, {"C", 480, 2}, {"B", 1920, 0}}, "markers");
    ExpectTexts(data.Lyrics, {{"la", 480, 1}}, "lyrics");
    ExpectTexts(data.CuePoints, {{"go", 480, 1}}, "cue points");
    ExpectTexts(data.TimedTexts, {{"hello", 960, 1}}, "texts");
    ExpectTexts(data.SequenceNames, {{"Title", 0, 0}, {"Lead", 0, 1}, {"Lead again", 0, 1}},
                "names");
    ExpectTexts(data.Copyrights, {{"(c) us", 0, 0}, {"(c) them", 480, 2}}, "copyrights");
    // The lists the sequencer and older callers read stay as they were.
    EXPECT_EQ(data.Texts.Count(), 1);
    // Three entries, although the last track has no name and the second has two.
    EXPECT_EQ(data.TrackNames.Count(), 3);
    EXPECT_EQ(data.MetaEvents.size(), 7u) << "two tempi, three markers, a lyric, a cue point";

    // Clear must empty the new timed lists as well.
    data.Clear();
    EXPECT_TRUE(data.Markers.empty() && data.Lyrics.empty() && data.SequenceNames.empty());
}

// A .kar file marks itself with a text; its syllables follow as texts, '/' starting a line and
// '\' a verse, and texts starting with '@' are the file's notes.
Track KaraokeWords()
{
    Track words;
    // The '@' texts are at tick 0. The syllables follow at 480, 600 and 720.
    words.Text(0, Name, "Words").Text(0, Text, "@LENGL").Text(0, Text, "@TTwinkle");
    return words.Text(480, Text, "\\Twin").Text(120, Text, "kle").Text(120, Text, "/lit").End();
}

Bytes KaraokeFile()
{
    return File(
        1, 480,
        {Track().Text(0, Text, "@KMIDI KARAOKE FILE").Text(0, Name, "Song").End(), KaraokeWords()});
}

TEST(SongTexts, KaraokeSyllablesAreLyrics)
{
    const Bytes file = KaraokeFile();
    // The words track is built a second time so that the same syllables can go into an unmarked
    // file below.
    const Track words = KaraokeWords();
    TVantrelMidiData data;
    data.LoadFromMemory(file.data(), file.size(), "kar");
    ExpectTexts(data.Lyrics, {{"\\Twin", 480, 1}, {"kle", 600, 1}, {"/lit", 720, 1}}, "lyrics");
    ExpectTexts(data.TimedTexts,
                {{"@KMIDI KARAOKE FILE", 0, 0}, {"@LENGL", 0, 1}, {"@TTwinkle", 0, 1}}, "texts");

    // Without the mark, the same texts stay texts.
    const Bytes plain = File(1, 480, {Track().End(), words});
    TVantrelMidiData other;
    other.LoadFromMemory(plain.data(), plain.size(), "plain");
    EXPECT_TRUE(other.Lyrics.empty());
    // There are five texts: the two '@' texts and the three syllables. The track name is not
    // counted.
    EXPECT_EQ(other.TimedTexts.size(), 5u);
}

class SongInfo : public ::testing::Test {
protected:
    void SetUp() override { TVantrelMidiPlayThread::SetManualCycles(true); }
    void TearDown() override
    {
        // The component is destroyed while manual cycles are still on, and only then are they
        // switched off.
        Midi.reset();
        TVantrelMidiPlayThread::SetManualCycles(false);
    }
    void Load(const AnsiString& name, const Bytes& file)
    {
        Midi->CreateDataFromMemory(name, file.data(), file.size());
    }
    // No Init: the song info reads the registry alone.
    std::unique_ptr<TVantrelMidi> Midi = std::make_unique<TVantrelMidi>(nullptr);
};

TEST_F(SongInfo, DescribesTheSongInMilliseconds)
{
    Load("all", AllKinds());
    const TVantrelMidiSongInfo info = Midi->GetSongInfo("all");
    EXPECT_EQ(info.Title, "Title");
    EXPECT_EQ(info.Copyright, "(c) us");
    // There is one entry per track, with an empty string for the unnamed track. Of the lead's two
    // names, only the first appears.
    EXPECT_EQ(info.TrackNames, (std::vector<AnsiString>{"Title", "Lead", ""}));
    // At 500 ms a quarter, tick 480 is 500 ms. Tick 1920 is 1000 ms for the first 960 ticks plus
    // 960 ticks at 250 ms a quarter, which makes 1500.
    ExpectSongTexts(info.Markers, {{"A", 500}, {"C", 500}, {"B", 1500}}, "markers");
    ExpectSongTexts(info.CuePoints, {{"go", 500}}, "cue points");
    ExpectSongTexts(info.Lyrics, {{"la", 500}}, "lyrics");
    EXPECT_EQ(info.Length, Midi->GetDataTime("all"));
    EXPECT_EQ(info.Length, 1500u);
    ASSERT_EQ(info.TimeSignatures.size(), 2u);
    EXPECT_EQ(info.TimeSignatures[0].Time, 0u);
    EXPECT_EQ(info.TimeSignatures[0].Numerator, 3u);
    EXPECT_EQ(info.TimeSignatures[0].Denominator, 4u);
    // Tick 1440 is 1000 ms plus 480 ticks at 250 ms a quarter, which gives 1250.
    EXPECT_EQ(info.TimeSignatures[1].Time, 1250u);
    EXPECT_EQ(info.TimeSignatures[1].Numerator, 4u);
    EXPECT_EQ(info.LoopStart, -1);
    EXPECT_EQ(info.LoopEnd, -1);

    Load("kar", KaraokeFile());
    const TVantrelMidiSongInfo kar = Midi->GetSongInfo("kar");
    EXPECT_EQ(kar.Title, "Song");
    EXPECT_EQ(kar.TrackNames, (std::vector<AnsiString>{"Song", "Words"}));
    // This file has no tempo event, and the times match 500 ms a quarter. Ticks 480, 600 and 720
    // give 500, 625 and 750 ms.
    ExpectSongTexts(kar.Lyrics, {{"\\Twin", 500}, {"kle", 625}, {"/lit", 750}}, "karaoke");
    EXPECT_TRUE(kar.TimeSignatures.empty());
}

TEST_F(SongInfo, LoopPointsAreTheOnesTheSequencerFollows)
{
    // By the expected values, controller 111 counts as a loop start. In the last case it gives
    // 1000 ms for tick 960, with no end.
    const Bytes cc111 = {0xB0, 111, 0};
    const struct {
        const char* What;
        Track Song;
        std::int64_t Start, End;  // ms; tempo 250 ms a quarter from tick 960
    } cases[] = {
        {"none", Track().Event(1920, {0x90, 60, 100}), -1, -1},
        {"markers", Track().Text(480, Marker, "RepeatStart").Text(1440, Marker, "RepeatEnd"), 500,
         1500},
        {"the last start before the end",
         Track()
             .Text(0, Marker, "loopStart")
             .Event(480, cc111)
             .Text(1440, Marker, "loopEnd")
             .Text(0, Marker, "loopStart"),
         500, 1500},
        {"cue points, any case",
         Track()
             .Text(480, CuePoint, "REPEAT")
             .Text(960, CuePoint, "end")
             .Text(480, CuePoint, "end"),
         500, 1250},
        {"a start without an end", Track().Event(960, cc111).Event(960, {0x90, 60, 100}), 1000, -1},
    };
    for (const auto& c : cases) {
        // Each case shares the conductor's tempo map, so the song track's ticks convert as in
        // AllKinds. In the cue-point case, the first "end" at tick 1440 (1250 ms) wins over the
        // one at 1920.
        Load(c.What, File(1, 480, {Track().Tempo(0, 500000).Tempo(960, 250000).End(), c.Song}));
        const TVantrelMidiSongInfo info = Midi->GetSongInfo(c.What);
        EXPECT_EQ(info.LoopStart, c.Start) << c.What;
        EXPECT_EQ(info.LoopEnd, c.End) << c.What;
    }
}

TEST_F(SongInfo, AnUnknownNameIsAnError)
{
    // An unregistered name throws, and the second call checks that the message names the song.
    EXPECT_THROW(Midi->GetSongInfo("none"), VantrelSystem::EVtMidi);
    try {
        Midi->GetSongInfo("none");
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_NE(e.Message.find("none"), std::string::npos) << e.Message;
    }
}

}  // namespace
