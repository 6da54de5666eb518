/*
 * Checks TImageList against small bitmaps read back pixel by pixel: AddMasked cuts a bitmap into
 * list-wide images and treats one colour as transparent, while Add takes an explicit mask instead.
 * Draw copies one image onto a canvas, clipped to its edges; a bad index or a null canvas draws
 * nothing. The drawing style can blend an image with BlendColor, changing Width empties the list,
 * and FileLoad replaces the images, keeping the old ones when the load throws.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "platform/vcl/imglist.h"
#include "tests/platform_vcl/paint.h"

using namespace Platform;

namespace {
// A strip of images w × h side by side; image i is filled with colours[i] except a black
// (transparent) left column.
void MakeStrip(TBitmap& strip, int w, int h, const std::vector<TColor>& colours, int extraWidth = 0)
{
    strip.SetSize(w * int(colours.size()) + extraWidth, h);
    strip.Canvas->Brush->Style = bsSolid;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        strip.Canvas->Brush->Color = colours[i];
        // The rectangle starts at i * w + 1, so column i * w keeps the new bitmap's colour, which
        // these tests treat as black.
        strip.Canvas->FillRect(Rect(int(i) * w + 1, 0, int(i + 1) * w, h));
    }
}

using PictureTest::Fill;
}  // namespace

TEST(ImageList, WideBitmapIsCutIntoImagesAndBlackStaysTransparent)
{
    TImageList list(nullptr, 4, 4);
    TBitmap strip;
    MakeStrip(strip, 4, 4, {clRed, clLime, clBlue}, 3);  // the 3 extra columns make no image
    // The strip is 4 * 3 + 3 = 15 wide: 15 / 4 gives 3 images, the 3 leftover columns are dropped,
    // and 0 is the index of the first one added.
    EXPECT_EQ(list.AddMasked(&strip, clBlack), 0);
    EXPECT_EQ(int(list.Count), 3);

    TBitmap target;
    target.SetSize(6, 6);
    Fill(target, clGray);
    // Image 1 lands on target pixels 1..4 in both directions; Pixels is indexed [x][y].
    list.Draw(target.Canvas, 1, 1, 1);
    EXPECT_EQ(TColor(target.Canvas->Pixels[1][1]), clGray)
        << "black column shows what lies beneath";
    EXPECT_EQ(TColor(target.Canvas->Pixels[2][1]), clLime);
    // This is the image's own pixel (3,3), its last one.
    EXPECT_EQ(TColor(target.Canvas->Pixels[4][4]), clLime);
    EXPECT_EQ(TColor(target.Canvas->Pixels[5][5]), clGray);
}

TEST(ImageList, NarrowOrShortBitmapMakesOneImageTransparentBeyondIt)
{
    TImageList list(nullptr, 8, 8);
    TBitmap small;
    small.SetSize(3, 2);
    Fill(small, clYellow);
    list.AddMasked(&small, clBlack);
    ASSERT_EQ(int(list.Count), 1);
    TBitmap target;
    target.SetSize(8, 8);
    Fill(target, clNavy);
    // The list's images are 8 × 8 but the source was only 3 × 2, so columns 3..7 and rows 2..7 of
    // the image must show the target.
    list.Draw(target.Canvas, 0, 0, 0);
    EXPECT_EQ(TColor(target.Canvas->Pixels[2][1]), clYellow);
    EXPECT_EQ(TColor(target.Canvas->Pixels[3][1]), clNavy);
    EXPECT_EQ(TColor(target.Canvas->Pixels[0][2]), clNavy);
}

TEST(ImageList, IndexOutsideTheListDrawsNothing)
{
    TImageList list(nullptr, 2, 2);
    TBitmap one;
    one.SetSize(2, 2);
    Fill(one, clWhite);
    list.AddMasked(&one, clBlack);
    TBitmap target;
    target.SetSize(4, 4);
    // Only index 0 exists, so every index here misses on one side or the other; the target must
    // stay as created, all zero.
    for (int index : {-16, -1, 1, 5, 1000}) {
        list.Draw(target.Canvas, 0, 0, index);
        EXPECT_EQ(target.Buffer().Pixels, std::vector<std::uint32_t>(16, 0)) << "index " << index;
    }
    // This passes if a null canvas is simply ignored.
    list.Draw(nullptr, 0, 0, 0);
}

TEST(ImageList, DrawIsClippedAtEveryEdge)
{
    TImageList list(nullptr, 4, 4);
    TBitmap img;
    img.SetSize(4, 4);
    Fill(img, clAqua);
    list.AddMasked(&img, clBlack);
    struct Case {
        int x, y, visible;
    };
    // Each case is a 4 × 4 image on a 6 × 6 target: at (-2,-2) and (4,4) a 2 × 2 corner shows, at
    // (1,-3) one row of 4, and at (-4,0) and (6,6) nothing.
    for (const Case c :
         {Case{-2, -2, 4}, Case{4, 4, 4}, Case{-4, 0, 0}, Case{6, 6, 0}, Case{1, -3, 4}}) {
        TBitmap target;
        target.SetSize(6, 6);
        list.Draw(target.Canvas, c.x, c.y, 0);
        int n = 0;
        for (std::uint32_t p : target.Buffer().Pixels)
            n += p == std::uint32_t(clAqua);
        EXPECT_EQ(n, c.visible) << "at " << c.x << "," << c.y;
    }
}

TEST(ImageList, SelectedStyleBlendsHalfWithTheBlendColour)
{
    TImageList list(nullptr, 2, 1);
    TBitmap img;
    img.SetSize(2, 1);
    img.Canvas->Pixels[0][0] = RGB(0, 200, 0);
    list.AddMasked(&img, clBlack);
    TBitmap target;
    target.SetSize(2, 1);
    target.Canvas->Pixels[1][0] = clBlue;
    list.BlendColor = clYellow;
    list.DrawingStyle = dsSelected;
    list.Draw(target.Canvas, 0, 0, 0);
    // Half of each channel summed and truncated: (0 + 255) / 2 = 127 and (200 + 255) / 2 = 227.5 →
    // 227.
    EXPECT_EQ(TColor(target.Canvas->Pixels[0][0]), RGB(127, 227, 0));
    EXPECT_EQ(TColor(target.Canvas->Pixels[1][0]), clBlue)
        << "the transparent part stays untouched";
    list.DrawingStyle = dsNormal;
    // A normal draw over the blended pixel gives the image's own colour back, so the blend does
    // not build up.
    list.Draw(target.Canvas, 0, 0, 0);
    EXPECT_EQ(TColor(target.Canvas->Pixels[0][0]), RGB(0, 200, 0));
}

TEST(ImageList, AddWithAMaskAndResizingEmptiesTheList)
{
    TImageList list(nullptr, 2, 1);
    TBitmap img, mask;
    img.SetSize(2, 1);
    Fill(img, clBlack);
    mask.SetSize(2, 1);
    mask.Canvas->Pixels[1][0] = clWhite;
    list.Add(&img, nullptr);
    // The mask's white pixel hides pixel 1, even though the image itself is black, which AddMasked
    // would have made transparent.
    list.Add(&img, &mask);
    TBitmap target;
    target.SetSize(2, 2);
    Fill(target, clRed);
    list.Draw(target.Canvas, 0, 0, 0);  // opaque black
    list.Draw(target.Canvas, 0, 1, 1);  // black, its second pixel masked out
    EXPECT_EQ(TColor(target.Canvas->Pixels[1][0]), clBlack);
    EXPECT_EQ(TColor(target.Canvas->Pixels[0][1]), clBlack);
    EXPECT_EQ(TColor(target.Canvas->Pixels[1][1]), clRed);
    list.Width = 3;
    // Count drops to 0 as soon as Width changes.
    EXPECT_EQ(int(list.Count), 0);
}

TEST(ImageList, FileLoadReplacesTheImagesAndABadFileKeepsThem)
{
    // The process id in the name keeps parallel test runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zq_il_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TBitmap strip;
    MakeStrip(strip, 2, 2, {clRed, clLime, clBlue, clWhite});
    strip.SaveToFile((dir / "strip.bmp").string());

    TImageList list(nullptr, 2, 2);
    list.AddMasked(&strip, clBlack);
    // The list already held 4 images; 4 afterwards, not 8, shows the load replaced them.
    EXPECT_TRUE(list.FileLoad(rtBitmap, (dir / "strip.bmp").string(), clBlack));
    EXPECT_EQ(int(list.Count), 4);
    EXPECT_THROW(list.FileLoad(rtBitmap, (dir / "none.bmp").string(), clBlack), Exception);
    EXPECT_EQ(int(list.Count), 4);
    TBitmap out;
    list.GetBitmap(3, &out);
    EXPECT_EQ(TColor(out.Canvas->Pixels[1][1]), clWhite);
    // GetBitmap returns image 3 with its transparent left column as black.
    EXPECT_EQ(TColor(out.Canvas->Pixels[0][1]), clBlack);
    std::filesystem::remove_all(dir);
}
