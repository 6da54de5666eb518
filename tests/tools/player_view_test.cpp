// The player's screen as lines: what an 80 x 12 terminal shows, how a smaller one gives way,
// and text from songs made safe for the terminal.
#include <gtest/gtest.h>

#include "tools/vtplay/player_view.h"
#include "tools/vtplay/terminal_text.h"

namespace {
using VtPlay::PlayerView;
using VtPlay::PlayState;

// One view with every field set, so that each line of the screen has something to show. Traced
// into the expected screen, PlayMs 75000 shows as 1:15 and LengthMs 200000 as 3:20. Tempo 400000
// shows as 60000000 / 400000 = 150.0 bpm, and Ratio 1.1 as x1.10.
PlayerView ASong()
{
    PlayerView v;
    v.File = "songs/theme.mid";
    v.Index = 1;
    v.Count = 3;
    v.State = PlayState::Paused;
    v.PlayMs = 75000;
    v.LengthMs = 200000;
    v.Position = {12, 3, 45};
    v.Signature = {0, 6, 3};
    v.Tempo = 400000;
    v.Ratio = 1.1;
    v.Marker = "Chorus";
    v.Lyric = "la la";
    v.Title = "Theme";
    v.Copyright = "(c) 2026 ZQ-2";
    v.Tracks = 4;
    // channels 1, 2, 3, 10, 11, 12, 13, 14 in use
    v.UsedChannels = 0x3E07;
    // In the expected screen, channel 0 shows a full level bar with vol 100 and pan 64. Channel 9
    // shows program 25 as "TR-808 kit", with vol 90 and pan 30.
    v.Channels[0] = {127, 0, 100, 64, 127, 40, 0, 0};
    v.Channels[9] = {0, 25, 90, 30, 127, 40, 0, 0};
    // Bit 2 puts an M third in the channel map and "mute" on channel index 2's row. With Solo at
    // -1, no S appears anywhere.
    v.Muted = 1 << 2;
    v.Solo = -1;
    // Shown as "key -3". Track bits 2 and 10 show as "track solo 2a", with one hex digit per
    // track.
    v.Transpose = -3;
    v.SoloTracks = 1 << 2 | 1 << 10;
    return v;
}

// Each line ends with '\n', so a whole screen compares as one string and prints whole in failure
// messages.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

TEST(VtPlayLayout, ShowsEverythingOnEightyByTwelve)
{
    const auto lines = VtPlay::LayOut(ASong(), 12, 80);
    // ASSERT stops here if the count is wrong, so the string comparison below never runs on a
    // screen of the wrong size.
    ASSERT_EQ(lines.size(), 12u) << Joined(lines);
    const std::string expected =
        "vtplay 2/3 songs/theme.mid                                              [paused]\n"
        "1:15 / 3:20   bar 12:3:045 (6/8)   tempo 150.0 bpm x1.10   vol 100%   key -3\n"
        "channel 0123456789abcdef  ..M.............  track solo 2a   u unmutes all\n"
        "marker: Chorus   lyric: la la\n"
        "title: Theme   (c) 2026 ZQ-2   4 tracks\n"
        "k ch instrument                 level            vol pan  (3 more)\n"
        "0  1 Acoustic Grand Piano       ################ 100  64 \n"
        "1  2 Acoustic Grand Piano       ................   0   0 \n"
        "2  3 Acoustic Grand Piano       ................   0   0 mute\n"
        "9 10 TR-808 kit                 ................  90  30 \n"
        "a 11 Acoustic Grand Piano       ................   0   0 \n"
        "SPC pause <> seek ^v1 tempo -+ vol tT key m/o/k mute/solo b/n file f fade q quit\n";
    EXPECT_EQ(Joined(lines), expected);
}

// Line counts follow from the rows. 24 rows give 5 status lines, a table header, all 8 used
// channels and the keys line, which is 15. 7 rows leave no room for a header plus one channel,
// since that would need 5 + 2 + 1 = 8 rows, so only the 5 status lines and the keys line remain.
// The keys line lasts down to 3 rows. At 2 rows the time line comes last, and at 1 row only the
// title line is left.
TEST(VtPlayLayout, SmallerTerminalsShowLessButNeverBreak)
{
    const struct {
        int Rows, Cols;
        std::size_t Lines;
        const char* LastLineStarts;
    } cases[] = {
        {24, 80, 15, "SPC pause"},  // every used channel, no "more"
        {9, 80, 9, "SPC pause"},    // two channels
        {7, 80, 6, "SPC pause"},    // no room for a table of one: status and keys
        {5, 80, 5, "SPC pause"},    // the song's title gives way first
        {3, 80, 3, "SPC pause"},
        {2, 80, 2, "1:15 / 3:20"},
        {1, 80, 1, "vtplay"},
        {12, 20, 12, "SPC pause"},
        {0, 80, 0, ""},
    };
    for (const auto& c : cases) {
        const auto lines = VtPlay::LayOut(ASong(), c.Rows, c.Cols);
        SCOPED_TRACE(std::to_string(c.Rows) + " x " + std::to_string(c.Cols) + "\n" +
                     Joined(lines));
        ASSERT_EQ(lines.size(), c.Lines);
        for (const auto& l : lines)
            EXPECT_LE(VtPlay::CountColumns(l), c.Cols) << l;
        if (!lines.empty()) {
            // rfind with position 0 returns 0 only when the line starts with the prefix.
            EXPECT_EQ(lines.back().rfind(c.LastLineStarts, 0), 0u);
        }
    }
}

// Lyric cues make the line being sung: syllables join, a '/' or '\\' or a line break before
// starts the next line.
TEST(VtPlayKaraoke, BuildsTheLineFromSyllables)
{
    // A '/' or '\\' at the start of a syllable clears the line and keeps the rest of it. A '\r' or
    // '\n' at its end makes the next syllable begin a new line. An empty syllable changes nothing.
    const struct {
        std::vector<std::string> Syllables;
        std::string Line;
    } cases[] = {
        {{}, ""},
        {{"Twin", "kle ", "twin", "kle"}, "Twinkle twinkle"},
        {{"Twin", "kle", "/lit", "tle"}, "little"},
        {{"one", "\\two", " three"}, "two three"},
        {{"one\r", "two"}, "two"},
        {{"one\n", "\r"}, ""},
        {{"one", "/"}, ""},
        {{"a", ""}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Syllables));
        VtPlay::KaraokeLine line;
        for (const std::string& syllable : c.Syllables)
            line.Add(syllable);
        EXPECT_EQ(line.Text, c.Line);
    }
}

// Prefix 'o' shows the pending prompt "solo which? 0-f". 24 rows leave room for channel 9's row.
// With channel 9 soloed, channel 0's row reads "mute", while the map still marks only the muted
// channel with M and the soloed one with S.
TEST(VtPlayLayout, ShowsSoloAndTheChannelPrompt)
{
    PlayerView v = ASong();
    v.Solo = 9;
    v.Prefix = 'o';
    const std::string screen = Joined(VtPlay::LayOut(v, 24, 80));
    EXPECT_NE(screen.find("..M......S......  track solo 2a   solo which? 0-f"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("0  1 Acoustic Grand Piano       ################ 100  64 mute"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("9 10 TR-808 kit                 ................  90  30 solo"),
              std::string::npos)
        << screen;
}

// A song's text on the screen: decoded, made safe and cut by the columns it takes.
TEST(VtPlayLayout, SongTextIsShownAsTheTerminalDrawsIt)
{
    PlayerView v = ASong();
    std::string fits = "marker: Chorus";
    for (int i = 0; i < 40; ++i) {
        v.Marker += "🎵";
        if (i < 33)
            fits += "🎵";  // 14 + 2 x 33 = 80 columns
    }
    v.Lyric = "\x82\xb3\x82\xad\x82\xe7";  // さくら in Shift-JIS
    EXPECT_EQ(VtPlay::LayOut(v, 12, 80)[3], fits);
    v.Marker = "Chorus\u202E";
    EXPECT_EQ(VtPlay::LayOut(v, 12, 80)[3], "marker: Chorus<U+202E>   lyric: さくら");
}

}  // namespace
