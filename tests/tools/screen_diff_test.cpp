// The line-wise redraw: a first frame clears and writes all; later frames write only what changed.
#include <gtest/gtest.h>

#include "tools/vtplay/screen_diff.h"

namespace {

TEST(VtPlayScreenDiff, WritesOnlyChangedLines)
{
    VtPlay::ScreenDiff screen;
    EXPECT_EQ(screen.Next({"a", "b", "c"}),
              "\x1b[H\x1b[2J\x1b[1;1H\x1b[2Ka\x1b[2;1H\x1b[2Kb\x1b[3;1H\x1b[2Kc");
    EXPECT_EQ(screen.Next({"a", "b", "c"}), "");
    EXPECT_EQ(screen.Next({"a", "B", "c"}), "\x1b[2;1H\x1b[2KB");
    // Fewer lines: the ones left over are cleared, once.
    EXPECT_EQ(screen.Next({"a"}), "\x1b[2;1H\x1b[2K\x1b[3;1H\x1b[2K");
    EXPECT_EQ(screen.Next({"a"}), "");
    EXPECT_EQ(screen.Next({"a", "", "x"}), "\x1b[2;1H\x1b[2K\x1b[3;1H\x1b[2Kx");
}

TEST(VtPlayScreenDiff, AfterAResizeRedrawsEverything)
{
    VtPlay::ScreenDiff screen;
    screen.Next({"a", "b"});
    screen.Invalidate();
    EXPECT_EQ(screen.Next({"a", "b"}), "\x1b[H\x1b[2J\x1b[1;1H\x1b[2Ka\x1b[2;1H\x1b[2Kb");
}

}  // namespace
