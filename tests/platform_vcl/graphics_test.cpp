/*
 * Tests TCanvas drawing on TBitmap pictures by reading back single pixels or counting colours over
 * the whole buffer with CountColor: pixel access outside the picture, CopyRect clipping,
 * stretching and overlap, FillRect brush styles, ellipse outlines, fills and merge pens, LineTo
 * end points and text. The text tests skip when TextWidth returns 0.
 */
#include <gtest/gtest.h>

#include "platform/vcl/graphics.h"
#include "tests/platform_vcl/paint.h"

using namespace Platform;

namespace {
int CountColor(const TBitmap& b, TColor c)
{
    int n = 0;
    for (std::uint32_t p : b.Buffer().Pixels)
        n += p == std::uint32_t(c);
    return n;
}

using PictureTest::Fill;
}  // namespace

TEST(Canvas, PixelsReadBackAndIgnoreOutside)
{
    TBitmap b;
    b.SetSize(4, 3);
    b.Canvas->Pixels[3][2] = clYellow;
    b.Canvas->Pixels[-1][0] = clRed;
    b.Canvas->Pixels[4][0] = clRed;
    b.Canvas->Pixels[0][3] = clRed;
    EXPECT_EQ(TColor(b.Canvas->Pixels[3][2]), clYellow);
    // Writes outside the 4 × 3 picture change nothing and reads there give -1; of the 12 pixels
    // only the yellow one changed, so a new bitmap starts black.
    EXPECT_EQ(TColor(b.Canvas->Pixels[-1][0]), -1);
    EXPECT_EQ(TColor(b.Canvas->Pixels[0][3]), -1);
    EXPECT_EQ(CountColor(b, clBlack), 11);
    EXPECT_EQ(RGB(0, 128, 128), clTeal);
}

TEST(Canvas, CopyRectClipsAgainstBothPictures)
{
    struct Case {
        const char* name;
        TRect dest, src;
        int copied;  // pixels of the source's colour that arrive
    };
    // Counts follow the clipped overlap: source columns 4 to 7 of 8 give 4 × 6 = 24; a destination
    // from (-2, -1) keeps 6 columns by 5 rows = 30; a 4-wide source stretched to 8 by 3 gives 24.
    const Case cases[] = {
        {"whole", Rect(0, 0, 8, 6), Rect(0, 0, 8, 6), 48},
        {"source partly outside", Rect(0, 0, 8, 6), Rect(4, 0, 12, 6), 24},
        {"destination partly outside", Rect(-2, -1, 6, 5), Rect(0, 0, 8, 6), 30},
        {"entirely outside", Rect(20, 20, 28, 26), Rect(0, 0, 8, 6), 0},
        {"empty rectangle", Rect(0, 0, 0, 6), Rect(0, 0, 0, 6), 0},
        {"stretched twice as wide", Rect(0, 0, 8, 3), Rect(0, 0, 4, 3), 24},
    };
    for (const Case& c : cases) {
        TBitmap from, to;
        from.SetSize(8, 6);
        to.SetSize(8, 6);
        Fill(from, clLime);
        to.Canvas->CopyRect(c.dest, from.Canvas, c.src);
        EXPECT_EQ(CountColor(to, clLime), c.copied) << c.name;
    }
}

TEST(Canvas, CopyRectWithinOnePictureScrollsWithoutSmearing)
{
    TBitmap b;
    b.SetSize(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            b.Canvas->Pixels[x][y] = RGB(0, 0, y + 1);
    // Rows 0 to 2 move down one within the same bitmap; each row y must end with the old row y − 1
    // colour, RGB(0, 0, y), not a copy of a row already overwritten.
    b.Canvas->CopyRect(Rect(0, 1, 3, 4), b.Canvas, Rect(0, 0, 3, 3));
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(TColor(b.Canvas->Pixels[1][y]), RGB(0, 0, y)) << "row " << y;
}

TEST(Canvas, FillRectNeedsASolidBrush)
{
    TBitmap b;
    b.SetSize(10, 10);
    b.Canvas->Brush->Color = clWhite;
    b.Canvas->Brush->Style = bsClear;
    b.Canvas->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(CountColor(b, clWhite), 0);
    b.Canvas->Brush->Style = bsSolid;
    // The clear brush filled nothing; this solid rectangle clips to x 0 to 2 and y 8 to 9, 3 × 2 =
    // 6 pixels.
    b.Canvas->FillRect(Rect(-5, 8, 3, 20));
    EXPECT_EQ(CountColor(b, clWhite), 6);
}

TEST(Canvas, EllipseOutlineFitsItsBoxWithCornersInAnyOrder)
{
    TBitmap a, b;
    a.SetSize(40, 40);
    b.SetSize(40, 40);
    for (TBitmap* p : {&a, &b}) {
        p->Canvas->Pen->Color = clYellow;
        p->Canvas->Brush->Style = bsClear;
    }
    a.Canvas->Ellipse(10, 5, 30, 35);
    // Swapped corners draw the same outline, and the right and bottom edges are exclusive: the box
    // 10 to 30 by 5 to 35 colours x 10 to 29 and y 5 to 34.
    b.Canvas->Ellipse(30, 35, 10, 5);
    EXPECT_EQ(a.Buffer().Pixels, b.Buffer().Pixels);
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (TColor(a.Canvas->Pixels[x][y]) == clYellow) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(maxX, 29);
    EXPECT_EQ(minY, 5);
    EXPECT_EQ(maxY, 34);
    // A clear brush leaves the inside alone; the outline is closed along each row's ends.
    EXPECT_EQ(TColor(a.Canvas->Pixels[20][20]), clBlack);
    for (int y = 6; y < 34; ++y) {
        int ends = 0;
        for (int x = 0; x < 40; ++x)
            ends += TColor(a.Canvas->Pixels[x][y]) == clYellow;
        EXPECT_GE(ends, 2) << "row " << y;
    }
}

TEST(Canvas, EllipseMergePenOrsOntoThePicture)
{
    TBitmap b;
    b.SetSize(50, 50);
    Fill(b, clBlue);
    b.Canvas->Pen->Color = clYellow;
    b.Canvas->Pen->Mode = pmMerge;
    b.Canvas->Brush->Style = bsClear;
    b.Canvas->Ellipse(5, 5, 45, 45);
    // Blue OR yellow gives white, so no plain yellow is left and the untouched inside stays blue.
    EXPECT_GT(CountColor(b, clWhite), 100);  // blue | yellow
    EXPECT_EQ(CountColor(b, clYellow), 0);
    EXPECT_EQ(TColor(b.Canvas->Pixels[25][25]), clBlue);
}

TEST(Canvas, HugeRingIsClippedToThePicture)
{
    TBitmap b;
    b.SetSize(400, 300);
    b.Canvas->Pen->Color = clYellow;
    b.Canvas->Brush->Style = bsClear;
    // d = 1170 puts the whole ring far outside the 400 × 300 picture, so nothing is drawn; r = 117
    // then touches x = 83 and y = 33.
    const int d = 39 * 30;
    b.Canvas->Ellipse(200 + d, 150 + d, 200 - d, 150 - d);
    EXPECT_EQ(CountColor(b, clYellow), 0);  // the whole ring lies outside
    const int r = 117;
    b.Canvas->Ellipse(200 + r, 150 + r, 200 - r, 150 - r);
    EXPECT_EQ(TColor(b.Canvas->Pixels[200 - r][150]), clYellow);
    EXPECT_EQ(TColor(b.Canvas->Pixels[200][150 - r]), clYellow);
}

TEST(Canvas, SolidBrushFillsTheEllipse)
{
    TBitmap b;
    b.SetSize(20, 20);
    b.Canvas->Brush->Color = clRed;
    b.Canvas->Pen->Color = clWhite;
    // The brush style is left as it starts and the ellipse comes out filled: red inside, the white
    // pen on the left edge at (0, 10), and the corner outside left black.
    b.Canvas->Ellipse(0, 0, 20, 20);
    EXPECT_EQ(TColor(b.Canvas->Pixels[10][10]), clRed);
    EXPECT_EQ(TColor(b.Canvas->Pixels[0][10]), clWhite);
    EXPECT_EQ(TColor(b.Canvas->Pixels[0][0]), clBlack);
}

TEST(Canvas, LineToStopsBeforeItsEnd)
{
    TBitmap b;
    b.SetSize(10, 10);
    b.Canvas->Pen->Color = clLime;
    b.Canvas->MoveTo(1, 1);
    b.Canvas->LineTo(6, 1);
    // From (1, 1) to (6, 1) colours x 1 to 5, leaving the end point (6, 1) unset.
    EXPECT_EQ(CountColor(b, clLime), 5);
    EXPECT_EQ(TColor(b.Canvas->Pixels[6][1]), clBlack);
}

TEST(Canvas, TextOutDrawsOnlyTheLettersOverAClearBrush)
{
    TBitmap b;
    b.SetSize(120, 30);
    Fill(b, clNavy);
    TCanvas& c = *b.Canvas;
    c.Font->Size = 9;
    c.Font->Style = TFontStyles() << fsBold;
    c.Font->Color = clYellow;
    c.Brush->Style = bsClear;
    // A zero width means no font is available, so the rest cannot be checked.
    if (c.TextWidth("1000") == 0)
        GTEST_SKIP() << "no font on this system";
    EXPECT_EQ(c.TextHeight("1000"), c.TextHeight("100"));
    EXPECT_GT(c.TextHeight("1000"), 10);
    c.TextOut(10, 5, "1000");
    const int letters = CountColor(b, clYellow);
    EXPECT_GT(letters, 20);
    // Two pixels past the drawn width and the pixel left of the start keep the navy fill, so the
    // clear brush painted only letters.
    EXPECT_EQ(TColor(c.Pixels[10 + c.TextWidth("1000") + 2][5]), clNavy);
    EXPECT_EQ(TColor(c.Pixels[5][5]), clNavy);
    // Drawn again from the cache: the same pixels.
    const auto first = b.Buffer().Pixels;
    Fill(b, clNavy);
    c.Brush->Style = bsClear;
    c.TextOut(10, 5, "1000");
    EXPECT_EQ(b.Buffer().Pixels, first);
    // Partly outside the picture: clipped, no fault.
    c.TextOut(-8, 25, "1000");
    c.TextOut(115, -6, "1000");
}

TEST(Canvas, TextOutOverASolidBrushFillsBehind)
{
    TBitmap b;
    b.SetSize(80, 30);
    TCanvas& c = *b.Canvas;
    c.Font->Color = clYellow;
    c.Brush->Style = bsSolid;
    c.Brush->Color = clGray;
    if (c.TextWidth("100") == 0)
        GTEST_SKIP() << "no font on this system";
    c.TextOut(0, 0, "100");
    EXPECT_EQ(TColor(c.Pixels[0][0]), clGray);
    // The gray box starts at (0, 0) and ends before x = TextWidth, where the picture keeps its
    // black.
    EXPECT_EQ(TColor(c.Pixels[c.TextWidth("100")][0]), clBlack);
}
