// The glyph reader on pictures drawn here with the run folder's strips, placed as the game places
// them, so that a fault in it cannot pass or fail the end-to-end checks unseen; and its own glyphs
// against the game's, so that a glyph the game draws wrong or sets apart wrongly reads wrong.
#include "tests/e2e/reader/glyph_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "game/zq_layout.h"
#include "platform/vcl/imglist.h"

using namespace Platform;
using namespace ScreenReader;

namespace {

enum class Font { Text, Digits, Label };

// A strip as the game loads it, and the glyphs the reader matches it with.
struct Strip {
    std::unique_ptr<TImageList> List;
    int Advance;  // the game's
    const GlyphSet& Reader;
};

const Strip& StripFor(Font font)
{
    using namespace ZqLayout;
    static std::map<Font, Strip> strips;
    if (const auto it = strips.find(font); it != strips.end())
        return it->second;
    const StripList& layout =
        font == Font::Text ? GlyphStrip : (font == Font::Digits ? DigitStrip : LabelStrip);
    const int advance = font == Font::Text
                            ? GlyphAdvance
                            : (font == Font::Digits ? DigitAdvance : LabelStrip.Width);
    const GlyphSet& reader =
        font == Font::Text ? TextGlyphs() : (font == Font::Digits ? DigitGlyphs() : LabelGlyphs());
    Strip strip{std::make_unique<TImageList>(nullptr, layout.Width, layout.Height), advance,
                reader};
    strip.List->FileLoad(rtBitmap, std::string(ZQ_RUN_DIR) + "/bmp/" + layout.Name + ".bmp",
                         clBlack);
    return strips.emplace(font, std::move(strip)).first->second;
}

// The game's 400 x 300 picture, black until something is drawn on it.
class Scene {
public:
    Scene() { FPicture.SetSize(400, 300); }
    const TPixelBuffer& Picture() const { return FPicture.Buffer(); }

    // Single-pixel stars in the game's colours, at most two in any 12 x 16 cell.
    void Stars()
    {
        const TColor colours[] = {clYellow, clAqua, clTeal, clGray, clLime};
        int n = 0;
        for (int y = 4; y < 300; y += 9)
            for (int x = 5; x < 400; x += 13)
                FPicture.Canvas->Pixels[x][y] = colours[n++ % 5];
    }
    // Glyph text as the game's DrawGlyphText draws it: a character outside the strip leaves a gap.
    void Text(Font font, int x, int y, const std::string& text, bool highlighted)
    {
        Text(font, x, y, text, highlighted, StripFor(font).Advance);
    }
    void Text(Font font, int x, int y, const std::string& text, bool highlighted, int advance)
    {
        TImageList& list = *StripFor(font).List;
        list.DrawingStyle = highlighted ? dsSelected : dsNormal;
        list.BlendColor = clYellow;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = static_cast<signed char>(text[i]);
            list.Draw(FPicture.Canvas, x + advance * int(i), y, c < ':' ? c - '0' : c - 55);
        }
        list.DrawingStyle = dsNormal;
    }
    void Label(int x, int y, int index)
    {
        StripFor(Font::Label).List->Draw(FPicture.Canvas, x, y, index);
    }
    void Block(int x, int y, int width, int height, TColor colour)
    {
        FPicture.Canvas->Brush->Color = colour;
        FPicture.Canvas->FillRect(Rect(x, y, x + width, y + height));
    }

private:
    TBitmap FPicture;
};

struct Piece {
    std::string Text;
    bool Highlighted = false;
};

struct Blob {
    int Cell, X, Y, Width, Height;  // within the field's cell
    TColor Colour = clWhite;
};

struct FieldCase {
    const char* Name;
    Font Style;
    std::vector<Piece> Pieces;  // drawn one after the other from the field's start
    int Cells;
    std::string Expected;
    bool Stars = false;
    std::vector<Blob> Blobs = {};  // drawn over the text
};
// Cases show by name in test listings, not as bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.Name;
}

const FieldCase FieldCases[] = {
    {"DigitsAndFirstLetters", Font::Text, {{"0123456789ABCDEFGHIJ"}}, 20, "0123456789ABCDEFGHIJ"},
    {"LastLetters", Font::Text, {{"KLMNOPQRSTUVWXYZ"}}, 16, "KLMNOPQRSTUVWXYZ"},
    {"LettersOverStars", Font::Text, {{"KLMNOPQRSTUVWXYZ"}}, 16, "KLMNOPQRSTUVWXYZ", true},
    {"WordsWithAGap", Font::Text, {{"GAME OVER"}}, 9, "GAME OVER", true},
    {"LeadingGapKept", Font::Text, {{"  PUSH"}}, 6, "  PUSH"},
    {"TrailingGapsDropped", Font::Text, {{"AB"}}, 6, "AB", true},
    {"NothingDrawn", Font::Text, {}, 5, "", true},
    {"HudDigits", Font::Digits, {{"0123456789"}}, 10, "0123456789"},
    {"HudDigitsOverStars", Font::Digits, {{"9081726354"}}, 10, "9081726354", true},
    {"OneDigitOff", Font::Digits, {{"12346"}}, 5, "12346"},
    {"OneTextDigitOff", Font::Text, {{"12346"}}, 5, "12346", true},
    {"HundredInFourCells", Font::Digits, {{"100"}}, 4, "100"},
    {"ThousandInThreeCells", Font::Digits, {{"1000"}}, 3, "100"},
    {"ThousandInFourCells", Font::Digits, {{"1000"}}, 4, "1000", true},
    {"TextHundredInFourCells", Font::Text, {{"100"}}, 4, "100"},
    {"TextThousandInFourCells", Font::Text, {{"1000"}}, 4, "1000"},
    {"HighlightedTail", Font::Text, {{"NAME "}, {"ABC", true}}, 8, "NAME [ABC]", true},
    // The ranking's new entry: a highlighted number with blank cells after it.
    {"BlankAfterHighlighted", Font::Text, {{"100", true}}, 6, "[100]", true},
    {"HighlightedHead", Font::Text, {{"A", true}, {"BC"}}, 3, "[A]BC"},
    {"HighlightedMiddle", Font::Text, {{"AB"}, {"CD", true}, {"EF"}}, 6, "AB[CD]EF", true},
    {"AllHighlighted", Font::Text, {{"0123456789ABCDEFGHIJ", true}}, 20, "[0123456789ABCDEFGHIJ]"},
    {"HighlightedLastLetters", Font::Text, {{"KLMNOPQRSTUVWXYZ", true}}, 16, "[KLMNOPQRSTUVWXYZ]"},
    {"CellCovered", Font::Text, {{"ABC"}}, 3, "A?C", false, {{1, 0, 0, 12, 16}}},
    {"DigitCovered", Font::Digits, {{"123"}}, 3, "1?3", true, {{1, 0, 0, 10, 16}}},
    {"BlobInAGap", Font::Text, {{"A C"}}, 3, "A?C", false, {{1, 4, 5, 3, 3}}},
    {"BlobAfterTheText", Font::Text, {{"AB"}}, 4, "AB ?", false, {{3, 2, 2, 4, 4}}},
    // A star is a lone pixel; two that touch are a stroke, as a 0's slash in an O.
    {"StarInAHole", Font::Text, {{"O"}}, 1, "O", false, {{0, 6, 7, 1, 1, clLime}}},
    {"StrokeInAHole", Font::Text, {{"O"}}, 1, "?", false, {{0, 6, 7, 1, 2, clLime}}},
    // A spark of another colour than the strokes' over a glyph's dark pixels is not a stroke.
    {"SparkInAHole", Font::Text, {{"O"}}, 1, "O", false, {{0, 5, 6, 3, 4, clYellow}}},
    {"SparkBesideADigit", Font::Digits, {{"7"}}, 1, "7", false, {{0, 6, 10, 3, 4, clYellow}}},
};

class GlyphFields : public testing::TestWithParam<FieldCase> {};

TEST_P(GlyphFields, ReadBackExactly)
{
    const FieldCase& c = GetParam();
    constexpr int X = 40, Y = 100;
    const int advance = StripFor(c.Style).Advance;
    Scene scene;
    if (c.Stars)
        scene.Stars();
    int x = X;
    for (const Piece& piece : c.Pieces) {
        scene.Text(c.Style, x, Y, piece.Text, piece.Highlighted);
        x += advance * int(piece.Text.size());
    }
    for (const Blob& b : c.Blobs)
        scene.Block(X + b.Cell * advance + b.X, Y + b.Y, b.Width, b.Height, b.Colour);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(c.Style).Reader, X, Y, c.Cells), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, GlyphFields, testing::ValuesIn(FieldCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each label where the HUD draws them, over stars, and beside another; an empty place reads
// nothing. (A label's cell is 75 pixels wide: over stars as dense as these it would read '?'.)
TEST(GlyphLabels, EachLabelReadsByName)
{
    const GlyphSet& set = LabelGlyphs();
    for (int index = 0; index < int(set.Glyphs.size()); ++index) {
        Scene scene;
        EXPECT_EQ(ReadCells(scene.Picture(), set, 20, 281, 1), "") << "label " << index;
        scene.Stars();
        scene.Label(20, 281, index);
        scene.Label(220, 281, (index + 1) % 4);
        EXPECT_EQ(ReadCells(scene.Picture(), set, 20, 281, 1), set.Glyphs[index].Name)
            << "label " << index;
        EXPECT_EQ(ReadCells(scene.Picture(), set, 220, 281, 1), set.Glyphs[(index + 1) % 4].Name)
            << "label " << index;
    }
}

// A field read a pixel away from where it is drawn must not read as the text.
TEST(GlyphPlaces, OffByAPixelDoesNotRead)
{
    Scene scene;
    scene.Text(Font::Text, 40, 100, "SCORE0123", false);
    scene.Text(Font::Digits, 40, 200, "1234567890", false);
    const struct {
        int Dx, Dy;
    } offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& o : offsets) {
        EXPECT_NE(ReadCells(scene.Picture(), StripFor(Font::Text).Reader, 40 + o.Dx, 100 + o.Dy, 9),
                  "SCORE0123")
            << o.Dx << "," << o.Dy;
        EXPECT_NE(
            ReadCells(scene.Picture(), StripFor(Font::Digits).Reader, 40 + o.Dx, 200 + o.Dy, 10),
            "1234567890")
            << o.Dx << "," << o.Dy;
    }
}

// Cells beyond the picture's edge are not glyphs, nor dark: they read '?', never out of bounds.
TEST(GlyphPlaces, CellsBeyondTheEdge)
{
    Scene scene;
    scene.Text(Font::Digits, 370, 290, "12", false);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Reader, 370, 290, 5), "?????");
    scene.Text(Font::Digits, 370, 200, "123", false);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Reader, 370, 200, 5), "123??");
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Reader, -25, 200, 2), "??");
}

// Text set a pixel closer or further apart than the game sets it does not read as the text: the
// reader's advances are its own.
TEST(GlyphPlaces, AnotherAdvanceDoesNotRead)
{
    const struct {
        Font Style;
        const char* Text;
    } fields[] = {{Font::Text, "SCORE0123"}, {Font::Digits, "1234567890"}};
    for (const auto& f : fields)
        for (int change : {-1, 1}) {
            Scene scene;
            scene.Text(f.Style, 40, 100, f.Text, false, StripFor(f.Style).Advance + change);
            const std::string read = ReadCells(scene.Picture(), StripFor(f.Style).Reader, 40, 100,
                                               int(std::string(f.Text).size()));
            EXPECT_NE(read, f.Text) << f.Text << " " << change;
            EXPECT_NE(read.find('?'), std::string::npos) << f.Text << " " << change << ": " << read;
        }
}

// A label with one letter gone is not that label, nor any other.
TEST(GlyphLabels, LabelMissingALetterReadsAsUnknown)
{
    for (int index = 0; index < int(LabelGlyphs().Glyphs.size()); ++index) {
        Scene scene;
        scene.Label(20, 281, index);
        scene.Block(20 + 30, 281, 8, 17, clBlack);
        EXPECT_EQ(ReadCells(scene.Picture(), LabelGlyphs(), 20, 281, 1), "?") << "label " << index;
    }
}

// The reader's glyphs from dot patterns: a dot's middle must be inked, a pixel no stroke touches
// dark, and two dots beside each other are joined while two a dot apart are not.
TEST(GlyphShapes, PatternsDrawStrokesBetweenNeighbours)
{
    const Pen pen{2.5f, 2.5f, 2.0f, 2.0f, 1.15f, 0};
    const std::vector<std::string> rows = {"##.#.", ".....", ".....", ".....",
                                           ".....", ".....", "....."};
    const Glyph g = DrawPattern("x", rows, pen, 16, 16);
    ASSERT_EQ(g.Pixels.size(), 256u);
    const auto at = [&](int x, int y) { return g.Pixels[std::size_t(y) * 16 + x]; };
    EXPECT_EQ(at(2, 2), Want::Ink);     // first dot
    EXPECT_EQ(at(3, 2), Want::Ink);     // the stroke to the second
    EXPECT_EQ(at(8, 2), Want::Ink);     // third dot
    EXPECT_EQ(at(5, 2), Want::Either);  // the second's soft edge
    EXPECT_EQ(at(6, 2), Want::Dark);    // between the second and the third: not joined
    EXPECT_EQ(at(2, 6), Want::Dark);    // under the first, where no dot is
    EXPECT_EQ(at(12, 2), Want::Dark);
}

TEST(GlyphShapes, MalformedPatternIsAnError)
{
    const Pen pen{2.5f, 2.5f, 2.0f, 2.0f, 1.15f, 0};
    const std::vector<std::string> shortRow = {"###",   ".....", ".....", ".....",
                                               ".....", ".....", "....."};
    try {
        DrawPattern("x", shortRow, pen, 16, 16);
        ADD_FAILURE() << "a row of three dots";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("'x' is not 7 rows of 5 dots"), std::string::npos) << e.Message;
    }
    EXPECT_THROW(DrawPattern("y", {".....", "....."}, pen, 16, 16), Exception);
}

// Every glyph of every set fills its cell, and no two of a set want the same pixels.
TEST(GlyphShapes, EveryGlyphIsWholeAndDistinct)
{
    for (const GlyphSet* set : {&TextGlyphs(), &DigitGlyphs(), &LabelGlyphs()})
        for (const Glyph& g : set->Glyphs) {
            EXPECT_EQ(g.Pixels.size(), std::size_t(set->Width) * set->Height) << g.Name;
            for (const Glyph& other : set->Glyphs) {
                if (&other != &g) {
                    EXPECT_NE(g.Pixels, other.Pixels) << g.Name << " " << other.Name;
                }
            }
        }
}

}  // namespace
