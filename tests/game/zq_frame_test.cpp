// The frame routine: scrolling and presenting (its phase machine: zq_frame_phases_test.cpp).
#include "tests/game/zq_main_fixture.h"

using namespace Platform;

namespace StartedGame {
namespace {

class FrameRoutine : public StartedGameTest {
protected:
    void SetUp() override
    {
        StartedGameTest::SetUp();
        WriteAllAssets();
        StartUp();
    }
};

TEST_F(FrameRoutine, StarFieldAndLayerScrollInTheirOwnRhythms)
{
    for (int frame = 1; frame <= 1300; ++frame) {
        RunFrames(1);
        const int moves = frame / 2;
        ASSERT_EQ(Form->StarScroll, (301 - moves % 301) % 301) << "frame " << frame;
        ASSERT_EQ(Form->LayerScroll, frame % 301) << "frame " << frame;
    }
}

TEST_F(FrameRoutine, FrameShowsTheBackgroundWindowAndPresentsTheWholePicture)
{
    RunFrames(3);  // StarScroll is now 300
    ASSERT_EQ(Form->StarScroll, 300);
    const auto& shown = Form->I2->Picture->Buffer().Pixels;
    EXPECT_EQ(shown, Form->I1->Picture->Buffer().Pixels);
    // Rows between the HUD lines with no foreground star show the background from row 300 on.
    TBitmap layer;
    Form->IL400->GetBitmap(0, &layer);
    const auto& field = Form->I0->Picture->Buffer().Pixels;
    int compared = 0;
    for (int y = 70; y < 180; ++y) {
        for (int x = 0; x < 400; ++x) {
            const int layerY = (y - Form->LayerScroll + 300) % 300;
            if (layer.Canvas->Pixels[x][layerY] != clBlack) {
                continue;
            }
            // Only where the title draws nothing of its own.
            if (x >= 85 && x < 315) {
                continue;
            }
            ++compared;
            ASSERT_EQ(shown[y * 400 + x], field[(y + 300) * 400 + x]) << x << "," << y;
        }
    }
    EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace StartedGame
