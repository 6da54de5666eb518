// Glyph text and the HUD, read back from the drawing surface. Every generated glyph is a solid
// square of its own colour (MarkColour), so a pixel names the glyph drawn there.
#include "tests/game/case_names.h"
#include "tests/game/zq_main_fixture.h"

using namespace Platform;

namespace StartedGame {
namespace {

constexpr int Font0Id = 0;
constexpr int IscId = 1;
constexpr int Font2Id = 3;

class GlyphText : public StartedGameTest {
protected:
    void SetUp() override
    {
        StartedGameTest::SetUp();
        WriteAllAssets();
        StartUp();
        ClearSurface();
    }
    TColor At(int x, int y) { return Form->I1->Canvas->Pixels[x][y]; }
    // The part of a glyph cell that the next glyph does not overlap.
    TColor Cell(int x, int y) { return At(x + 6, y + 8); }
    bool Blank(int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (At(x, y) != clBlack) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(GlyphText, CharactersOutsideTheFontDrawNothingButKeepTheirPlace)
{
    struct Case {
        const char* Text;
        int Style;
        std::vector<int> Images;  // -1: nothing drawn in that cell
    } const cases[] = {
        {"-50", gsDigits, {-1, 5, 0}},
        {"A1", gsDigits, {-1, 1}},
        {"a[Z", gsNormal, {-1, 36, 35}},
        {"9:", gsNormal, {9, 3}},
    };
    for (const Case& c : cases) {
        ClearSurface();
        const int n = static_cast<int>(c.Images.size());
        Form->DrawGlyphText(100, 50, c.Style, n, c.Text);
        const int advance = c.Style == gsDigits ? 10 : 12;
        const int list = c.Style == gsDigits ? Font2Id : Font0Id;
        for (int i = 0; i < n; ++i) {
            const int x = 100 + advance * i;
            const TColor expected = c.Images[i] < 0 ? clBlack : MarkColour(list, c.Images[i]);
            EXPECT_EQ(At(x + 4, 58), expected) << c.Text << " cell " << i;
        }
    }
}

TEST_F(GlyphText, NoCharactersForZeroOrNegativeLength)
{
    for (int length : {0, -1, -100}) {
        Form->DrawGlyphText(10, 10, gsNormal, length, "COUNT");
        Form->DrawGlyphText(10, 40, gsDigits, length, "123");
        EXPECT_TRUE(Blank(0, 0, 400, 300)) << "length " << length;
    }
}

TEST_F(GlyphText, HighlightBlendsAndTheNextNormalCallIsPlainAgain)
{
    Form->DrawGlyphText(120, 75, gsHighlight, 3, "1ST");
    const TColor highlighted = Cell(120, 75);
    EXPECT_NE(highlighted, MarkColour(Font0Id, 1));
    EXPECT_NE(highlighted, clBlack);
    // Blended toward yellow: more red and green than the plain glyph.
    EXPECT_GT(GetRValue(highlighted), GetRValue(MarkColour(Font0Id, 1)));
    EXPECT_GT(GetGValue(highlighted), GetGValue(MarkColour(Font0Id, 1)));
    EXPECT_EQ(Form->Font0->DrawingStyle, dsNormal);

    Form->DrawGlyphText(120, 75, gsNormal, 3, "1ST");
    EXPECT_EQ(Cell(120, 75), MarkColour(Font0Id, 1));
    EXPECT_EQ(Cell(132, 75), MarkColour(Font0Id, 28));
}

TEST_F(GlyphText, NumbersBecomeDecimalText)
{
    const struct {
        int Value;
        const char* Text;
    } cases[] = {{0, "0"},
                 {1500, "1500"},
                 {-50, "-50"},
                 {2147483647, "2147483647"},
                 {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases) {
        const int n = Form->NumberToText(c.Value);
        EXPECT_EQ(AnsiString(Form->NumberText, n), c.Text);
        EXPECT_EQ(Form->NumberText[n], '\0');
    }
}

// The digit images each HUD number must show, cell by cell from its left end; -1 for a cell left
// empty (the minus sign, which the digit font lacks).
struct HudCase {
    const char* Name;
    int Count, Score, Best;
    std::vector<int> CountCells, ScoreCells, HiScoreCells;
    friend void PrintTo(const HudCase& c, std::ostream* os) { *os << c.Name; }
};

const HudCase HudCases[] = {
    {"a new game", 1500, 0, 7000, {1, 5, 0, 0}, {0}, {7, 0, 0, 0}},
    {"count run out", 0, 4500, 7000, {0}, {4, 5, 0, 0}, {7, 0, 0, 0}},
    {"count below zero", -50, 800, 7000, {-1, 5, 0}, {8, 0, 0}, {7, 0, 0, 0}},
    {"score one short of the best", 321, 6999, 7000, {3, 2, 1}, {6, 9, 9, 9}, {7, 0, 0, 0}},
    {"score level with the best", 9, 7000, 7000, {9}, {7, 0, 0, 0}, {7, 0, 0, 0}},
    {"score past the best", 1234, 9050, 7000, {1, 2, 3, 4}, {9, 0, 5, 0}, {9, 0, 5, 0}},
    {"nine digits",
     1500,
     123456789,
     7000,
     {1, 5, 0, 0},
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"best below zero in the table", 1500, 0, -7, {1, 5, 0, 0}, {0}, {0}},
};

class Hud : public GlyphText, public ::testing::WithParamInterface<HudCase> {
protected:
    // Checks one number's cells and that nothing follows its last digit. A glyph covers the
    // first columns of the next cell, so the cell after the number is read past them.
    void ExpectNumber(const char* what, int x, int y, const std::vector<int>& cells)
    {
        const int n = static_cast<int>(cells.size());
        for (int i = 0; i < n; ++i) {
            const TColor expected = cells[i] < 0 ? clBlack : MarkColour(Font2Id, cells[i]);
            EXPECT_EQ(At(x + 10 * i + 4, y + 8), expected) << what << " cell " << i;
        }
        if (x + 10 * n + 8 < 400) {
            EXPECT_EQ(At(x + 10 * n + 8, y + 8), clBlack) << what << ": a digit too many";
        }
    }
};

TEST_P(Hud, ShowsCountScoreAndTheBetterOfScoreAndBest)
{
    const HudCase& c = GetParam();
    Form->Count = c.Count;
    Form->Score = c.Score;
    Form->HighScores[0] = c.Best;
    Form->DrawHud();
    const int countLetters[5] = {12, 24, 30, 23, 29};  // C O U N T
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Cell(150 + 12 * i, 2), MarkColour(Font0Id, countLetters[i])) << "letter " << i;
    }
    EXPECT_EQ(At(20, 281), MarkColour(IscId, 0)) << "SCORE label";
    EXPECT_EQ(At(94, 297), MarkColour(IscId, 0)) << "SCORE label";
    EXPECT_EQ(At(220, 281), MarkColour(IscId, 1)) << "HI-SCORE label";
    ExpectNumber("count", 220, 2, c.CountCells);
    ExpectNumber("score", 85, 281, c.ScoreCells);
    ExpectNumber("hi-score", 315, 281, c.HiScoreCells);
    EXPECT_EQ(Form->HighScores[0], c.Best) << "the HUD only reads the table";
}

INSTANTIATE_TEST_SUITE_P(Cases, Hud, ::testing::ValuesIn(HudCases), CaseName());

}  // namespace
}  // namespace StartedGame
