// The generated pictures in the run folder: BMP files the game's loader and its masked drawing
// can use (exact sizes, black transparent corners), in the index order the game draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/zq_layout.h"
#include "tests/game/asset_bytes.h"

namespace {

using namespace ZqLayout;

using AssetBytes::Le;
using AssetBytes::ReadFile;

// Lit is false only for pure black (0,0,0), the colour the corner and content checks treat as
// empty.
struct Rgb {
    int R, G, B;
    bool Lit() const { return R || G || B; }
};

// Pixels is row-major. At indexes y * Width + x and does no bounds check.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<Rgb> Pixels;  // top row first
    const Rgb& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Parses a 24-bit bottom-up BITMAPINFOHEADER file, checking every header field the loader reads.
::testing::AssertionResult ParseBmp(const std::string& name, Picture& out)
{
    // A missing file reads as an empty vector and fails the 54-byte check that follows.
    std::vector<uint8_t> b = ReadFile(std::string(ZQ_RUN_DIR) + "/bmp/" + name + ".bmp");
    // 54 bytes are the 14-byte file header plus the 40-byte info header. All offsets below read
    // fields from these two headers.
    if (b.size() < 54)
        return ::testing::AssertionFailure() << name << ": missing or shorter than a header";
    if (b[0] != 'B' || b[1] != 'M')
        return ::testing::AssertionFailure() << name << ": no BM tag";
    int w = static_cast<int>(Le(b, 18, 4)), h = static_cast<int>(Le(b, 22, 4));
    // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: width 5 gives 15 bytes, so
    // a stride of 16.
    uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    // Offset 2 must hold the real file size, offset 10 must put the pixels straight after the
    // headers (so no palette), and offset 14 must give the 40-byte info header.
    if (Le(b, 2, 4) != b.size() || Le(b, 10, 4) != 54 || Le(b, 14, 4) != 40)
        return ::testing::AssertionFailure()
               << name << ": file size, data offset or info size wrong";
    // Offset 26 is the plane count (1), 28 the bits per pixel (24), and 30 the compression (0,
    // none).
    if (w <= 0 || h <= 0 || Le(b, 26, 2) != 1 || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0)
        return ::testing::AssertionFailure()
               << name << ": not a bottom-up uncompressed 24-bit picture";
    // Both the whole file and the image-size field at offset 34 must match the stride. An 80 x 80
    // picture has a stride of 240, so 19200 data bytes and a file of 19254.
    if (b.size() != 54 + stride * h || Le(b, 34, 4) != stride * h)
        return ::testing::AssertionFailure()
               << name << ": pixel data size does not match " << w << " x " << h;
    out.Width = w;
    out.Height = h;
    out.Pixels.clear();
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so picture row y is file row h-1-y. Each pixel is stored
        // blue, green, red, which is why red is taken from offset +2.
        size_t row = 54 + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            out.Pixels.push_back({b[row + x * 3 + 2], b[row + x * 3 + 1], b[row + x * 3]});
    }
    return ::testing::AssertionSuccess();
}

// Copies the w x h block starting at column x0 of the top row; the caller keeps the block inside
// p.
Picture Crop(const Picture& p, int x0, int w, int h)
{
    Picture out{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.Pixels.push_back(p.At(x0 + x, y));
    return out;
}

struct Stats {
    int Lit = 0;
    double R = 0, G = 0, B = 0, Brightness = 0;  // mean colour of lit pixels, total brightness
    double Cx = 0, Cy = 0;                       // centre of the lit pixels, weighted by brightness
    // The minimums start high and the maximums at -1, so a picture with no lit pixels ends with
    // MinX > MaxX and MinY > MaxY.
    int MinX = 1 << 20, MaxX = -1, MinY = 1 << 20, MaxY = -1;
};

Stats Measure(const Picture& p)
{
    Stats s;
    double weight = 0;
    for (int y = 0; y < p.Height; ++y) {
        for (int x = 0; x < p.Width; ++x) {
            const Rgb& c = p.At(x, y);
            if (!c.Lit())
                continue;
            // A pixel's brightness is R + G + B. It weights the centre: lit pixels at x=0 with
            // brightness 100 and at x=3 with brightness 300 give Cx = 900 / 400 = 2.25.
            double v = c.R + c.G + c.B;
            ++s.Lit;
            s.R += c.R;
            s.G += c.G;
            s.B += c.B;
            s.Brightness += v;
            s.Cx += x * v;
            s.Cy += y * v;
            weight += v;
            s.MinX = std::min(s.MinX, x);
            s.MaxX = std::max(s.MaxX, x);
            s.MinY = std::min(s.MinY, y);
            s.MaxY = std::max(s.MaxY, y);
        }
    }
    // Means are divided only when something is lit; otherwise the colour and centre stay 0.
    if (s.Lit) {
        s.R /= s.Lit;
        s.G /= s.Lit;
        s.B /= s.Lit;
        s.Cx /= weight;
        s.Cy /= weight;
    }
    return s;
}

// One image list: files "<prefix>_nn" of size x size, or one horizontal strip of `count` tiles.
struct ImageSet {
    // For sprite lists Name is the size in decimal and the prefix of each file; for strips it is
    // the single file's name. Load(const char*) also looks a set up by it.
    std::string Name;
    int Width, Height, Count;
    bool Strip;
};

ImageSet Sprites(const SpriteList& list)
{
    // Sprite lists are square, with one file per image.
    return {std::to_string(list.Size), list.Size, list.Size, list.Count, false};
}

ImageSet Stored(const StripList& list)
{
    return {list.Name, list.Width, list.Height, list.Count, true};
}

// Serves both as the parameter list of AssetImages and as the table that Load(const char*)
// searches.
const ImageSet Sets[] = {
    Sprites(Sprites96), Sprites(Sprites80), Sprites(Sprites24),
    Stored(GlyphStrip), Stored(LabelStrip), Stored(SparkStrip),
    Stored(DigitStrip), Stored(LogoStrip),  Stored(IconPicture),
};

// Lets googletest print a parameter by its name rather than as raw bytes.
void PrintTo(const ImageSet& set, std::ostream* os)
{
    *os << set.Name;
}

std::string FileName(const std::string& prefix, int index)
{
    char text[32];
    // The index is padded to two digits: prefix "80" with index 7 gives "80_07". snprintf cuts the
    // text to fit the 32-byte buffer.
    std::snprintf(text, sizeof text, "%s_%02d", prefix.c_str(), index);
    return text;
}

// Every image of a set, in index order, each checked on the way in.
std::vector<Picture> Load(const ImageSet& set)
{
    std::vector<Picture> out;
    if (!set.Strip) {
        // Every index adds one picture even when its checks fail, so the result always holds Count
        // entries.
        for (int i = 0; i < set.Count; ++i) {
            Picture p;
            EXPECT_TRUE(ParseBmp(FileName(set.Name, i), p));
            EXPECT_EQ(p.Width, set.Width) << FileName(set.Name, i);
            EXPECT_EQ(p.Height, set.Height) << FileName(set.Name, i);
            out.push_back(p);
        }
        return out;
    }
    Picture strip;
    EXPECT_TRUE(ParseBmp(set.Name, strip));
    EXPECT_EQ(strip.Width, set.Width * set.Count) << set.Name;
    EXPECT_EQ(strip.Height, set.Height) << set.Name;
    // A strip of the wrong size returns nothing, so the callers' count assertions stop before Crop
    // could read outside it.
    if (strip.Width != set.Width * set.Count || strip.Height != set.Height)
        return out;
    // Tile i starts at column i * Width: with 16-pixel tiles, tile 3 starts at column 48.
    for (int i = 0; i < set.Count; ++i)
        out.push_back(Crop(strip, i * set.Width, set.Width, set.Height));
    return out;
}

std::vector<Picture> Load(const char* name)
{
    for (const ImageSet& set : Sets)
        if (set.Name == name)
            return Load(set);
    // An unknown name is recorded as a failure and gives an empty list, which the callers' count
    // assertions then catch.
    ADD_FAILURE() << "no image set " << name;
    return {};
}

bool Same(const Picture& a, const Picture& b)
{
    // Compares pixel count and every channel, not width and height, so two pictures with the same
    // pixels laid out in a different shape count as the same.
    return a.Pixels.size() == b.Pixels.size() &&
           std::equal(
               a.Pixels.begin(), a.Pixels.end(), b.Pixels.begin(),
               [](const Rgb& p, const Rgb& q) { return p.R == q.R && p.G == q.G && p.B == q.B; });
}

class AssetImages : public ::testing::TestWithParam<ImageSet> {};

TEST_P(AssetImages, EveryImageHasItsSizeBlackCornersAndContent)
{
    const ImageSet& set = GetParam();
    std::vector<Picture> images = Load(set);
    ASSERT_EQ(static_cast<int>(images.size()), set.Count);
    for (int i = 0; i < set.Count; ++i) {
        const Picture& p = images[i];
        // These are the four corners, (0,0), (W-1,0), (0,H-1) and (W-1,H-1), each of which must be
        // black.
        for (auto [x, y] :
             {std::array{0, 0}, {p.Width - 1, 0}, {0, p.Height - 1}, {p.Width - 1, p.Height - 1}})
            EXPECT_FALSE(p.At(x, y).Lit())
                << set.Name << " image " << i << " corner " << x << "," << y;
        // More than 8 lit pixels counts as content.
        EXPECT_GT(Measure(p).Lit, 8) << set.Name << " image " << i << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AssetImages, ::testing::ValuesIn(Sets), [](const auto& info) {
    // Test names that start with a digit get "IL" in front, so set "80" shows as "IL80" while
    // "Font0" stays as it is.
    return std::string(info.param.Name[0] <= '9' ? "IL" : "") + info.param.Name;
});

// Frames of one animation, [first, last] of a set; each must differ from the one before it.
struct Animation {
    const char* Set;
    int First, Last;
    // When Cycles is false, the last frame is not compared with the first.
    bool Cycles;  // the last frame is followed by the first again
};

TEST(AssetImages, AnimationFramesStepFromOneToTheNext)
{
    const Animation animations[] = {{"96", ExplosionImages.First, ExplosionImages.Last(), false},
                                    {"80", ShotImages.First, ShotImages.Last(), true},
                                    {"80", ShipImages.First, ShipImages.Last(), false},
                                    {"80", BonusImages.First, BonusImages.Last(), true},
                                    {"80", ShooterImages.First, ShooterImages.Last(), true},
                                    {"24", BulletImages.First, BulletImages.Last(), true},
                                    {"24", PuffImages.First, PuffImages.Last(), false},
                                    {"Spa8", 0, SparkStrip.Count - 1, false},
                                    {"Font0", 0, GlyphStrip.Count - 1, false},
                                    {"Font2", 0, DigitStrip.Count - 1, false}};
    for (const Animation& a : animations) {
        std::vector<Picture> images = Load(a.Set);
        ASSERT_GT(static_cast<int>(images.size()), a.Last) << a.Set;
        for (int i = a.First; i <= a.Last; ++i) {
            // After Last, next wraps to First. For First 0 and Last 2 with Cycles set, the pairs
            // checked are 0-1, 1-2 and 2-0.
            int next = i < a.Last ? i + 1 : a.First;
            if (i == a.Last && !a.Cycles)
                break;
            EXPECT_FALSE(Same(images[i], images[next]))
                << a.Set << " frames " << i << " and " << next << " are identical";
        }
    }
}

// Dominant colour of each image's lit pixels, as the game's text and effects expect them.
TEST(AssetImages, ListsHaveTheirColours)
{
    enum Hue { Green, Red, Blue, Magenta, Yellow };
    auto is = [](const Stats& s, Hue hue) {
        switch (hue) {
            // Green needs G at least 30% above both R and B: a mean of (50,100,60) passes, since
            // 100 > 65 and 100 > 78.
            case Green: return s.G > s.R * 1.3 && s.G > s.B * 1.3;
            case Red: return s.R > s.G * 1.5 && s.R > s.B * 1.5;
            // Blue is looser than the other hues: it needs B 20% above R and merely above G.
            case Blue: return s.B > s.R * 1.2 && s.B > s.G;
            case Magenta: return s.R > s.G * 1.5 && s.B > s.G * 1.5;
            case Yellow: return s.R > s.B * 1.5 && s.G > s.B * 1.5;
        }
        return false;
    };
    struct Case {
        const char* Set;
        int First, Last;
        Hue Expected;
    };
    // Each case checks every index from First to Last inclusive, so ranges of a single image, such
    // as LabelRanking or logo 0, are allowed.
    const Case cases[] = {{"Font0", 0, GlyphCount - 1, Green},
                          {"Font0", RedDotImages.First, RedDotImages.Last(), Red},
                          {"Font2", 0, DigitStrip.Count - 1, Blue},
                          {"ISC", LabelScore, LabelRecover, Magenta},
                          {"ISC", LabelRanking, LabelRanking, Yellow},
                          {"Spa8", 0, SparkStrip.Count - 1, Yellow},
                          {"ILT", 0, 0, Blue}};
    for (const Case& c : cases) {
        std::vector<Picture> images = Load(c.Set);
        ASSERT_GT(static_cast<int>(images.size()), c.Last) << c.Set;
        for (int i = c.First; i <= c.Last; ++i) {
            Stats s = Measure(images[i]);
            EXPECT_TRUE(is(s, c.Expected))
                << c.Set << " image " << i << " mean colour " << s.R << "," << s.G << "," << s.B;
        }
    }
}

// What each glyph must read as: the 5 x 7 dots a player sees, in the order the game indexes the
// strips ('0'..'9', then 'A'..'Z').
const char* const GlyphDots[GlyphCount][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},  // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},  // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
};

// A shuffled or shifted strip would show the wrong score or word: each glyph, sampled at its dot
// centres, must be nearer its own dot pattern than any other character's of its strip. The
// strokes joining the dots blur a sample or two, so the nearest pattern decides, not an exact
// match.
TEST(AssetImages, GlyphsReadAsTheirCharactersInIndexOrder)
{
    struct Case {
        const char* Set;
        int Count;
        // Slant moves a sample right for each pixel it sits above the middle row, following an
        // italic glyph.
        double X, Y, Dx, Dy, Slant;  // first dot's centre, dot spacing, x shift per pixel upward
    };
    const Case cases[] = {{"Font0", GlyphCount, 2.5, 2.3, 2.0, 1.9, 0},
                          {"Font2", DigitStrip.Count, 3.1, 2.6, 1.55, 1.8, 0.1}};
    for (const Case& c : cases) {
        std::vector<Picture> glyphs = Load(c.Set);
        ASSERT_GE(static_cast<int>(glyphs.size()), c.Count) << c.Set;
        for (int i = 0; i < c.Count; ++i) {
            // distance[k] counts how many of the 35 dot samples disagree with character k's
            // pattern.
            int distance[GlyphCount] = {};
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    const double y = c.Y + row * c.Dy;
                    // The shift is zero at row 3, the middle row. For Font2 row 0, y = 2.6 and the
                    // middle row is at 8.0, so x moves right by 5.4 * 0.1 = 0.54.
                    const double x = c.X + col * c.Dx + (c.Y + 3 * c.Dy - y) * c.Slant;
                    const Rgb& p = glyphs[i].At(static_cast<int>(x), static_cast<int>(y));
                    // A dot counts as on when its brightest channel is above 160.
                    const bool on = std::max({p.R, p.G, p.B}) > 160;
                    for (int k = 0; k < c.Count; ++k)
                        distance[k] += on != (GlyphDots[k][row][col] == '#');
                }
            }
            for (int k = 0; k < c.Count; ++k) {
                if (k == i)
                    continue;
                // The comparison is strict, so a tie with another character's pattern fails too.
                EXPECT_LT(distance[i], distance[k])
                    << c.Set << " image " << i << " reads as " << k << " as well or better";
            }
        }
    }
}

TEST(AssetImages, SpritesTurnAndGrowInIndexOrder)
{
    std::vector<Picture> il80 = Load("80");
    ASSERT_EQ(static_cast<int>(il80.size()), Sprites80.Count);
    // The ship's upper parts lean into the bank: their centre moves from left to right.
    for (int i = ShipImages.First; i < ShipImages.Last(); ++i)
        EXPECT_LT(Measure(il80[i]).Cx, Measure(il80[i + 1]).Cx) << "ship banks " << i;
    // 39.5 is the middle of an 80-pixel width (columns 0 to 79). The level ship sits BankLevel
    // images after the first ship image.
    EXPECT_NEAR(Measure(il80[ShipImages.First + BankLevel]).Cx, 39.5, 1.5)
        << "the level ship is centred";

    std::vector<Picture> font0 = Load("Font0");
    ASSERT_EQ(static_cast<int>(font0.size()), GlyphStrip.Count);
    // The lit-pixel counts must fall strictly from one red-dot image to the next.
    for (int i = RedDotImages.First; i < RedDotImages.Last(); ++i)
        EXPECT_GT(Measure(font0[i]).Lit, Measure(font0[i + 1]).Lit)
            << "red dots run large to small";

    std::vector<Picture> sparks = Load("Spa8");
    ASSERT_EQ(static_cast<int>(sparks.size()), SparkStrip.Count);
    // The first and last sparks are compared by the width and height of their lit bounding boxes.
    Stats first = Measure(sparks.front()), last = Measure(sparks.back());
    EXPECT_GT(first.MaxY - first.MinY, first.MaxX - first.MinX) << "spark 0 is vertical";
    EXPECT_GT(last.MaxX - last.MinX, last.MaxY - last.MinY) << "spark 5 is horizontal";

    // The explosion blooms, then fades out by its last frame.
    std::vector<Picture> boom = Load("96");
    ASSERT_EQ(static_cast<int>(boom.size()), Sprites96.Count);
    // Frame 5 must be wider than frame 0, and the last frame must have under a fifth of frame 6's
    // total brightness.
    EXPECT_LT(Measure(boom[0]).MaxX - Measure(boom[0]).MinX,
              Measure(boom[5]).MaxX - Measure(boom[5]).MinX);
    EXPECT_LT(Measure(boom[ExplosionImages.Last()]).Brightness, Measure(boom[6]).Brightness * 0.2);
}

TEST(AssetImages, SpritesSitWhereTheGameCentresThem)
{
    // 80 and 96 sprites are drawn centred; bullets with their corner 10 pixels off their centre,
    // puffs 12 pixels off, red dots 8 pixels off.
    struct Case {
        const char* Set;
        int First, Last;
        double X, Y, Tolerance;
    };
    // A corner 10 pixels off the centre means a 20-pixel span, columns 0 to 19, so the centre is
    // 9.5. The same reasoning gives 11.5 for puffs, 7.5 for red dots, and 47.5 and 39.5 for the 96
    // and 80 sprites.
    const Case cases[] = {{"96", 0, 6, 47.5, 47.5, 3},
                          {"80", BonusImages.First, ShooterImages.Last(), 39.5, 39.5, 4},
                          {"24", BulletImages.First, BulletImages.Last(), 9.5, 9.5, 1},
                          {"24", PuffImages.First, PuffImages.Last(), 11.5, 11.5, 2},
                          {"Font0", RedDotImages.First, RedDotImages.Last(), 7.5, 7.5, 1}};
    for (const Case& c : cases) {
        std::vector<Picture> images = Load(c.Set);
        ASSERT_GT(static_cast<int>(images.size()), c.Last) << c.Set;
        for (int i = c.First; i <= c.Last; ++i) {
            Stats s = Measure(images[i]);
            EXPECT_NEAR(s.Cx, c.X, c.Tolerance) << c.Set << " image " << i;
            EXPECT_NEAR(s.Cy, c.Y, c.Tolerance) << c.Set << " image " << i;
        }
    }
}

// What an installed decoder makes of a file: ImageMagick's standard output, or "" when it fails.
// Warnings count as failures, so a bad checksum or a cut chunk is not read past.
std::string Decoded(const std::string& arguments)
{
    // The arguments are spliced into a shell command, so callers wrap paths in single quotes.
    // Error output is discarded.
    const std::string command = "convert -regard-warnings " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // A non-zero exit status, warnings included, discards whatever was read.
    return pclose(pipe) == 0 ? out : "";
}

TEST(AssetImages, DesktopIconIsAValidPng)
{
    const std::string icon = std::string(ZQ_RUN_DIR) + "/share/zq2.png";
    // The fields are the format, width, height, bit depth and channel description, separated by
    // single spaces for the sscanf below.
    const std::string info = Decoded("'" + icon + "' -format '%m %w %h %z %[channels]' info:");
    ASSERT_NE(info, "") << "ImageMagick could not read " << icon;
    int width = 0, height = 0;
    char format[16] = {}, channels[16] = {};
    unsigned depth = 0;
    ASSERT_EQ(
        std::sscanf(info.c_str(), "%15s %d %d %u %15s", format, &width, &height, &depth, channels),
        5)
        << info;
    EXPECT_STREQ(format, "PNG");
    EXPECT_TRUE((width == 48 && height == 48) || (width == 64 && height == 64))
        << width << " x " << height;
    EXPECT_EQ(depth, 8u);
    EXPECT_STREQ(channels, "srgba") << "an alpha channel";

    const std::string rgba = Decoded("'" + icon + "' -depth 8 rgba:-");
    // The raw output has 4 bytes per pixel: 48 x 48 gives 9216 bytes.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(width * height * 4));
    // Alpha is the fourth byte of each pixel, in row-major order.
    auto alpha = [&](int x, int y) { return static_cast<uint8_t>(rgba[(y * width + x) * 4 + 3]); };
    for (int y : {0, height - 1})
        for (int x : {0, width - 1})
            EXPECT_EQ(alpha(x, y), 0) << "corner " << x << "," << y << " is transparent";
    EXPECT_GT(alpha(width / 2, height / 2), 200) << "the ship in the centre is opaque";
}

}  // namespace
