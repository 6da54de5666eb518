// The screens around play: the title, the ranking screen's firework and the game-over text.
#include "tests/game/play_fixture.h"

using namespace Platform;

namespace {

class ScreenTest : public GameTest {
protected:
    bool Blank(int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                if (Pixel(x, y) != clBlack)
                    return false;
        return true;
    }
};

TEST_F(ScreenTest, FireworkRunsATwentyTwoFrameCycle)
{
    Form->Player.FireworkOn = 0;
    std::vector<int> starts;
    for (int frame = 1; frame <= 67; frame++) {
        ClearSurface();
        const int wasOn = Form->Player.FireworkOn;
        const int draws = Random.Draws;
        if (frame == 1 || frame == 23)
            Random.Queue = {frame == 1 ? 299 : 0, frame == 1 ? 199 : 400};
        Form->RunFirework();
        if (wasOn == 0) {
            starts.push_back(frame);
            EXPECT_EQ(Random.Draws - draws, 2 + 20 * 4) << "centre and a burst of 20";
            EXPECT_EQ(ImageAt(Form->Player.X, Form->Player.Y).Tag, 0) << "no picture yet";
            EXPECT_GE(Form->Player.X, 50);
            EXPECT_LE(Form->Player.X, 349);
            EXPECT_GE(Form->Player.Y, 50);
            EXPECT_LE(Form->Player.Y, 249);
            continue;
        }
        const int image = (frame - 2) % 22;
        const TDrawnImage shown = ImageAt(Form->Player.X, Form->Player.Y);
        if (image < 16)
            EXPECT_EQ(shown, (TDrawnImage{tagIL96, image})) << "frame " << frame;
        else
            EXPECT_EQ(shown.Tag, 0) << "frame " << frame;
        if (frame == 2) {
            EXPECT_EQ(Form->Player.X, 349);
            EXPECT_EQ(Form->Player.Y, 249);
        }
        if (frame == 24) {
            EXPECT_EQ(Form->Player.X, 50);
            EXPECT_EQ(Form->Player.Y, 50);
        }
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 23, 45, 67}));
}

TEST_F(ScreenTest, TitleDrawsItsTextsAndCreditLine)
{
    ClearSurface();
    Form->RunTitle();
    EXPECT_EQ(ImageAt(85, 62), (TDrawnImage{tagILT, 0}));
    EXPECT_EQ(ImageAt(75, 215), (TDrawnImage{tagFont0, 'H' - 55}));
    EXPECT_EQ(ImageAt(75 + 12 * 20, 215), (TDrawnImage{tagFont0, 'T' - 55}));
    // A space leaves a gap: the columns its glyph would cover beyond the previous one's.
    EXPECT_EQ(ImageAt(75 + 12 * 3 + 4, 215).Tag, 0);
    EXPECT_EQ(ImageAt(135, 240), (TDrawnImage{tagFont0, 'E' - 55}));
    EXPECT_EQ(Form->I1->Canvas->Font->Color, clYellow);
    // Yellow letters over an olive copy one pixel right and down: the olive shows only along
    // the lower right of the strokes.
    int yellow = 0, olive = 0, oliveBelowRight = 0;
    for (int y = 185; y < 210; y++)
        for (int x = 130; x < 280; x++) {
            if (Pixel(x, y) == clYellow)
                yellow++;
            if (Pixel(x, y) == RGB(128, 128, 0)) {
                olive++;
                oliveBelowRight += Pixel(x - 1, y - 1) == clYellow;
            }
        }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(olive, 5);
    EXPECT_GT(oliveBelowRight, olive / 2);
}

TEST_F(ScreenTest, GameOverMapsLettersToImagesAndLeavesAGapForTheSpace)
{
    ClearSurface();
    Form->DrawGameOver();
    const int images[9] = {16, 10, 22, 14, -1, 24, 31, 14, 27};  // G A M E, O V E R
    for (int i = 0; i < 9; i++) {
        const int x = 147 + 12 * i;
        if (images[i] < 0) {
            EXPECT_TRUE(Blank(x + 4, 150, x + 12, 166)) << "the space at x " << x;
        } else {
            EXPECT_EQ(ImageAt(x + 4, 150), (TDrawnImage{tagFont0, images[i]})) << "glyph " << i;
        }
    }
    EXPECT_TRUE(Blank(0, 0, 147, 300));
    EXPECT_TRUE(Blank(147 + 12 * 8 + 16, 0, 400, 300));
    EXPECT_TRUE(Blank(147, 0, 400, 150));
    EXPECT_TRUE(Blank(147, 166, 400, 300));
}

}  // namespace
