// The glyph reader on pictures drawn here with the run folder's strips, placed as the game places
// them, so that a fault in it cannot pass or fail the end-to-end checks unseen.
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

// A strip as the reader knows it and as the game draws it.
struct Strip {
    GlyphSet Set;
    std::unique_ptr<TImageList> List;
};

std::vector<std::string> Characters(const std::string& keys)
{
    std::vector<std::string> names;
    for (char c : keys)
        names.emplace_back(1, c);
    return names;
}

const Strip& StripFor(Font font)
{
    using namespace ZqLayout;
    static std::map<Font, Strip> strips;
    if (const auto it = strips.find(font); it != strips.end())
        return it->second;
    // The names and advances the reader's command line gives each style.
    const StripList& layout =
        font == Font::Text ? GlyphStrip : (font == Font::Digits ? DigitStrip : LabelStrip);
    const int advance = font == Font::Text
                            ? GlyphAdvance
                            : (font == Font::Digits ? DigitAdvance : LabelStrip.Width);
    const std::vector<std::string> names =
        font == Font::Text ? Characters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        : font == Font::Digits
            ? Characters("0123456789")
            : std::vector<std::string>{"SCORE", "HI-SCORE", "RECOVER", "RANKING"};
    const std::string file = std::string(ZQ_RUN_DIR) + "/bmp/" + layout.Name + ".bmp";
    Strip strip{LoadGlyphSet(file, layout.Width, layout.Height, advance, names),
                std::make_unique<TImageList>(nullptr, layout.Width, layout.Height)};
    strip.List->FileLoad(rtBitmap, file, clBlack);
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
        TImageList& list = *StripFor(font).List;
        list.DrawingStyle = highlighted ? dsSelected : dsNormal;
        list.BlendColor = clYellow;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int c = static_cast<signed char>(text[i]);
            list.Draw(FPicture.Canvas, x + StripFor(font).Set.Advance * int(i), y,
                      c < ':' ? c - '0' : c - 55);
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
};

struct FieldCase {
    const char* Name;
    Font Style;
    std::vector<Piece> Pieces;  // drawn one after the other from the field's start
    int Cells;
    std::string Expected;
    bool Stars = false;
    std::vector<Blob> Blobs = {};  // drawn over the text in white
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
    {"HighlightedHead", Font::Text, {{"A", true}, {"BC"}}, 3, "[A]BC"},
    {"HighlightedMiddle", Font::Text, {{"AB"}, {"CD", true}, {"EF"}}, 6, "AB[CD]EF", true},
    {"AllHighlighted", Font::Text, {{"0123456789ABCDEFGHIJ", true}}, 20, "[0123456789ABCDEFGHIJ]"},
    {"HighlightedLastLetters", Font::Text, {{"KLMNOPQRSTUVWXYZ", true}}, 16, "[KLMNOPQRSTUVWXYZ]"},
    {"CellCovered", Font::Text, {{"ABC"}}, 3, "A?C", false, {{1, 0, 0, 12, 16}}},
    {"DigitCovered", Font::Digits, {{"123"}}, 3, "1?3", true, {{1, 0, 0, 10, 16}}},
    {"BlobInAGap", Font::Text, {{"A C"}}, 3, "A?C", false, {{1, 4, 5, 3, 3}}},
    {"BlobAfterTheText", Font::Text, {{"AB"}}, 4, "AB ?", false, {{3, 2, 2, 4, 4}}},
};

class GlyphFields : public testing::TestWithParam<FieldCase> {};

TEST_P(GlyphFields, ReadBackExactly)
{
    const FieldCase& c = GetParam();
    constexpr int X = 40, Y = 100;
    const int advance = StripFor(c.Style).Set.Advance;
    Scene scene;
    if (c.Stars)
        scene.Stars();
    int x = X;
    for (const Piece& piece : c.Pieces) {
        scene.Text(c.Style, x, Y, piece.Text, piece.Highlighted);
        x += advance * int(piece.Text.size());
    }
    for (const Blob& b : c.Blobs)
        scene.Block(X + b.Cell * advance + b.X, Y + b.Y, b.Width, b.Height, clWhite);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(c.Style).Set, X, Y, c.Cells), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, GlyphFields, testing::ValuesIn(FieldCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each label where the HUD draws them, over stars, and beside another; an empty place reads
// nothing. (A label's cell is 75 pixels wide: over stars as dense as these it would read '?'.)
TEST(GlyphLabels, EachLabelReadsByName)
{
    const GlyphSet& set = StripFor(Font::Label).Set;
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

// A glyph whose pixels all lie within another's matches wherever the larger one is drawn: the
// larger one is read there, whichever comes first in the strip. Made up here, as no pair of the
// game's strips happens to show it.
TEST(GlyphSubsets, LargerGlyphWins)
{
    constexpr std::uint32_t O = 0, W = std::uint32_t(clWhite);  // dark, lit
    const std::vector<std::uint32_t> f = {W, W, W, W, O, O, W, W, W, O, O, W, O, O, O, O};
    const std::vector<std::uint32_t> e = {W, W, W, W, O, O, W, W, W, O, O, W, W, W, O, O};
    const GlyphSet set{4, 4, 4, {{"F", f, f}, {"E", e, e}}};
    for (const auto& [drawn, expected] : {std::pair{e, "E"}, std::pair{f, "F"}}) {
        TPixelBuffer picture;
        picture.Resize(8, 4);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                picture.Pixels[std::size_t(row) * 8 + col + 2] = drawn[std::size_t(row) * 4 + col];
        EXPECT_EQ(ReadCells(picture, set, 2, 0, 1), expected);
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
        EXPECT_NE(ReadCells(scene.Picture(), StripFor(Font::Text).Set, 40 + o.Dx, 100 + o.Dy, 9),
                  "SCORE0123")
            << o.Dx << "," << o.Dy;
        EXPECT_NE(ReadCells(scene.Picture(), StripFor(Font::Digits).Set, 40 + o.Dx, 200 + o.Dy, 10),
                  "1234567890")
            << o.Dx << "," << o.Dy;
    }
}

// Cells beyond the picture's edge are not glyphs, nor dark: they read '?', never out of bounds.
TEST(GlyphPlaces, CellsBeyondTheEdge)
{
    Scene scene;
    scene.Text(Font::Digits, 370, 290, "12", false);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Set, 370, 290, 5), "?????");
    scene.Text(Font::Digits, 370, 200, "123", false);
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Set, 370, 200, 5), "123??");
    EXPECT_EQ(ReadCells(scene.Picture(), StripFor(Font::Digits).Set, -25, 200, 2), "??");
}

TEST(GlyphStrips, BrokenOrShortStripIsAnError)
{
    const std::string font0 = std::string(ZQ_RUN_DIR) + "/bmp/Font0.bmp";
    EXPECT_THROW(LoadGlyphSet(font0 + ".missing", 16, 16, 12, {"0"}), Exception);
    try {
        LoadGlyphSet(std::string(ZQ_RUN_DIR) + "/bmp/Font2.bmp", 16, 16, 10,
                     Characters("0123456789A"));
        ADD_FAILURE() << "eleven names from a ten-digit strip";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("holds 10 images, not 11"), std::string::npos) << e.Message;
    }
}

}  // namespace
