// Song text and file names as the terminal shows them: decoded, made safe, and measured in
// the terminal's columns.
#include <gtest/gtest.h>

#include "tools/vtplay/char_widths.h"
#include "tools/vtplay/terminal_text.h"

namespace {

// Valid UTF-8 is left as it is. Otherwise the whole string is decoded as Shift-JIS, and only when
// it decodes cleanly and holds a double-byte character. So half-width kana alone stay raw bytes,
// while the same kana beside "あ" decode. A cut or unknown double-byte sequence, as with Latin-1
// "é" (0xE9 is a lead byte with nothing after it), leaves every byte unchanged.
TEST(TerminalText, SongTextIsUtf8OrJapaneseShiftJis)
{
    const struct {
        const char* Name;
        std::string Bytes, Shows;
    } cases[] = {
        {"ascii", "Verse 1", "Verse 1"},
        {"utf-8 kept though it is also valid Shift-JIS", "さくら", "さくら"},
        {"Shift-JIS kana and kanji", "\x82\xb3\x82\xad\x82\xe7 \x89\xd4", "さくら 花"},
        {"Shift-JIS with half-width kana", "\xb6\xde \x82\xa0", "ｶﾞ あ"},
        {"half-width kana alone stay bytes", "\xb6\xde", "\xb6\xde"},
        {"Latin-1 is no Shift-JIS", "caf\xe9", "caf\xe9"},
        {"a cut double-byte character", "\x82\xa0\x82", "\x82\xa0\x82"},
        {"a byte Shift-JIS lacks", "\x82\xa0\xfd", "\x82\xa0\xfd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtPlay::SongText(c.Bytes), c.Shows) << c.Name;
}

// Each control character becomes one '?', including Esc, tab, CR, LF, DEL and the two-byte U+0085.
// Broken bytes become one '?' each: the overlong pair gives 2 and the 3-byte surrogate gives 3,
// which makes 5. Direction controls and separators are spelled as <U+XXXX>, so they show but
// cannot reorder or break the line. Joiners, accents and Hebrew letters stay.
TEST(TerminalText, NothingMovesTheLineOrTheRowsAroundIt)
{
    const struct {
        const char* Name;
        std::string Text, Shows;
    } cases[] = {
        {"controls", "ok\x1b[2Jbad\t\r\n\x7f\u0085", "ok?[2Jbad?????"},
        {"broken sequences", "caf\xc3\xa9 \xff\xfe \xe3\x81", "caf\xc3\xa9 ?? ??"},
        {"an overlong sequence and a surrogate", "\xc0\xaf\xed\xa0\x80", "?????"},
        {"embeddings and overrides", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef",
         "a<U+202A>b<U+202B>c<U+202C>d<U+202D>e<U+202E>f"},
        {"isolates", "\u2066\u2067\u2068\u2069", "<U+2066><U+2067><U+2068><U+2069>"},
        {"marks", "\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
        {"line and paragraph separators", "a\u2028b\u2029", "a<U+2028>b<U+2029>"},
        {"joiners and emoji stay", "👨\u200D👩 e\u0301", "👨\u200D👩 e\u0301"},
        {"Hebrew letters stay", "שלום", "שלום"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtPlay::TerminalSafe(c.Text), c.Shows) << c.Name;
}

// The columns are summed per character. The family is 2 + 0 + 2 + 0 + 2 = 6. The heart with U+FE0F
// is 1 + 0, U+845B is 2 and U+E0100 is 0, which makes 3. The jamo are 2 + 0 + 0 = 2. The broken
// bytes are 4 × 1 and 'A' adds 1, which makes 5.
TEST(TerminalText, ColumnsAreCountedAsTheTerminalDrawsThem)
{
    const struct {
        const char* Name;
        std::string Text;
        int Columns;
    } cases[] = {
        {"ascii", "abc", 3},
        {"kana and kanji", "さくら花", 8},
        {"half-width kana", "ｶﾞ", 2},
        {"full-width letters and the ideographic space", "ＡＢ\u3000", 6},
        {"Hangul syllables", "한글", 4},
        {"Hangul built of jamo", "\u1100\u1161\u11A8", 2},
        {"emoji", "🎵😀🀄", 6},
        {"an emoji with a skin tone", "👍🏽", 4},
        {"a joined family counts each person", "👨\u200D👩\u200D👧", 6},
        {"combining accents", "e\u0301a\u0308\u20DD", 2},
        {"zero width space and joiners", "a\u200B\u200C\u200Db\u2060\uFEFF", 2},
        {"variation selectors", "\u2764\uFE0F\u845B\U000E0100", 3},
        {"kana voicing marks combine", "か\u3099", 2},
        {"a plane 2 ideograph", "\U00020B9F", 2},
        {"an unassigned ideograph of plane 3", "\U0003FFF0", 2},
        {"ambiguous symbols take one", "①○→", 3},
        {"broken bytes take one each",
         "\xff\xfe\xec\x80"
         "A",
         5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtPlay::CountColumns(c.Text), c.Columns) << c.Name;
    // CharColumns takes a single code point and gives controls no special width, so TerminalSafe
    // must run before text is measured.
    EXPECT_EQ(VtPlay::CharColumns(0x7F), 1) << "controls are the caller's to keep out";
}

// FitColumns keeps the longest prefix that fits and never splits a wide character. "あいう" in 5
// columns keeps 4 of them and leaves one spare. A zero-width accent after the last kept letter
// still goes with it.
TEST(TerminalText, TextIsCutByColumns)
{
    const struct {
        const char* Name;
        std::string Text;
        int Columns;
        std::string Cut;
    } cases[] = {
        {"ascii", "abcdef", 3, "abc"},
        {"a wide character that does not fit stays out", "あいう", 5, "あい"},
        {"emoji", "🎵🎵🎵", 4, "🎵🎵"},
        {"an accent stays with its letter", "e\u0301x", 1, "e\u0301"},
        {"nothing fits", "あ", 1, ""},
        {"all fits", "aあ", 10, "aあ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtPlay::FitColumns(c.Text, c.Columns), c.Cut) << c.Name;
}

}  // namespace
