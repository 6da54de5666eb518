#include "tests/e2e/reader/glyph_reader.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ScreenReader {

using namespace Platform;

namespace {
// A highlighted glyph is drawn as half its colour plus half of yellow (127, 127, 0).
constexpr int HalfYellow = 127;

bool Ink(const GlyphSet& set, std::uint32_t c)
{
    return std::max({GetRValue(TColor(c)), GetGValue(TColor(c)), GetBValue(TColor(c))}) >
           set.InkLevel;
}

// Ink that a stroke of the set's glyphs could have made.
bool StrokeInk(const GlyphSet& set, std::uint32_t c)
{
    const int r = GetRValue(TColor(c)), g = GetGValue(TColor(c)), b = GetBValue(TColor(c));
    switch (set.Strokes) {
        case Hue::Green: return Ink(set, c) && g > r && g > b;
        case Hue::Blue: return Ink(set, c) && b > r && b >= g;
        default: return Ink(set, c);
    }
}

// A pixel of a highlighted glyph as it was before the blend; black where the blend cannot have
// made it (the background between the strokes).
std::uint32_t Unblended(std::uint32_t c)
{
    const int r = GetRValue(TColor(c)), g = GetGValue(TColor(c)), b = GetBValue(TColor(c));
    if (r < HalfYellow || g < HalfYellow || b > HalfYellow)
        return 0;
    return std::uint32_t(RGB(std::min(255, 2 * (r - HalfYellow)),
                             std::min(255, 2 * (g - HalfYellow)), std::min(255, 2 * b)));
}

// A glyph's strokes beyond the advance lie under the next cell, drawn later: only the columns
// before it are compared.
int Compared(const GlyphSet& set)
{
    return std::min(set.Advance, set.Width);
}

bool Within(const TPixelBuffer& shot, const GlyphSet& set, int x, int y)
{
    return x >= 0 && y >= 0 && y + set.Height <= shot.Height && x + Compared(set) <= shot.Width;
}

// The picture of the cells read so far, to tell a neighbour's overhang from stray ink. A glyph's
// rim lies a pixel beyond its strokes: dark when drawn plainly, bright when highlighted.
class Explained {
public:
    Explained(int x, int y, int width, int height)
        : FX(x), FY(y), FWidth(width), FHeight(height), FMask(std::size_t(width) * height)
    {}
    void Add(const GlyphSet& set, const Glyph& g, int x)
    {
        for (int row = 0; row < set.Height; ++row)
            for (int col = 0; col < set.Width; ++col)
                if (set.At(g, col, row) != Want::Dark)
                    MarkAround(x - FX + col, row);
    }
    bool Has(int x, int y) const { return FMask[std::size_t(y - FY) * FWidth + x - FX]; }

private:
    void MarkAround(int col, int row)
    {
        for (int r = std::max(0, row - 1); r <= std::min(FHeight - 1, row + 1); ++r)
            for (int c = std::max(0, col - 1); c <= std::min(FWidth - 1, col + 1); ++c)
                FMask[std::size_t(r) * FWidth + c] = true;
    }

    int FX, FY, FWidth, FHeight;
    std::vector<bool> FMask;
};

// How many stray pixels of stroke ink the glyph leaves unexplained at (x, y), or -1 when it is
// not drawn there: a pixel its strokes fill is not inked, or more than a few of them are of
// another colour (the strokes' brightest spots are nearly white, a block over them is all
// white), or the strays are too many. Stars are lone pixels: two strays that touch are a stroke
// the glyph does not have.
int Strays(const TPixelBuffer& shot, const GlyphSet& set, const Glyph& g, const Explained& seen,
           int x, int y, bool highlighted)
{
    std::vector<std::pair<int, int>> strays;
    int offColour = 0;
    for (int row = 0; row < set.Height; ++row)
        for (int col = 0; col < Compared(set); ++col) {
            std::uint32_t c = shot.Pixels[std::size_t(y + row) * shot.Width + x + col];
            if (highlighted)
                c = Unblended(c);
            const Want want = set.At(g, col, row);
            if (want == Want::Ink &&
                (!Ink(set, c) || (!StrokeInk(set, c) && ++offColour > set.Strays)))
                return -1;
            if (want != Want::Dark || !StrokeInk(set, c) || seen.Has(x + col, y + row))
                continue;
            for (const auto& [sx, sy] : strays)
                if (std::abs(sx - col) <= 1 && std::abs(sy - row) <= 1)
                    return -1;
            strays.emplace_back(col, row);
            if (int(strays.size()) > set.Strays)
                return -1;
        }
    return int(strays.size());
}

struct CellMatch {
    const Glyph* Found = nullptr;
    bool Highlighted = false;
};

// The glyph that leaves the fewest strays, plain before highlighted.
CellMatch BestMatch(const TPixelBuffer& shot, const GlyphSet& set, const Explained& seen, int x,
                    int y)
{
    CellMatch best;
    if (!Within(shot, set, x, y))
        return best;
    int fewest = set.Strays + 1;  // more are never returned
    for (bool highlighted : {false, true})
        for (const Glyph& g : set.Glyphs) {
            const int n = Strays(shot, set, g, seen, x, y, highlighted);
            if (n >= 0 && n < fewest) {
                best = {&g, highlighted};
                fewest = n;
            }
        }
    return best;
}

bool Dark(const TPixelBuffer& shot, const GlyphSet& set, const Explained& seen, int x, int y)
{
    if (!Within(shot, set, x, y))
        return false;
    int stray = 0;
    for (int row = y; row < y + set.Height; ++row)
        for (int col = x; col < x + Compared(set); ++col)
            if (!seen.Has(col, row) && Ink(set, shot.Pixels[std::size_t(row) * shot.Width + col]))
                ++stray;
    return stray <= set.Strays;
}
}  // namespace

std::string ReadCells(const TPixelBuffer& shot, const GlyphSet& set, int x, int y, int cells)
{
    Explained seen(x, y, cells * set.Advance + set.Width, set.Height);
    std::string text;
    bool inHighlight = false;
    for (int i = 0; i < cells; ++i) {
        const int cx = x + i * set.Advance;
        const CellMatch m = BestMatch(shot, set, seen, cx, y);
        const bool highlighted = m.Found && m.Highlighted;
        if (highlighted != inHighlight)
            text += highlighted ? '[' : ']';
        inHighlight = highlighted;
        if (m.Found) {
            seen.Add(set, *m.Found, cx);
            text += m.Found->Name;
        } else if (Dark(shot, set, seen, cx, y)) {
            text += ' ';
        } else {
            // Whatever is drawn there, its overhang is not held against the next cell.
            for (const Glyph& g : set.Glyphs)
                seen.Add(set, g, cx);
            text += '?';
        }
    }
    if (inHighlight)
        text += ']';
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace ScreenReader
