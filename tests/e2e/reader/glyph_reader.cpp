#include "tests/e2e/reader/glyph_reader.h"

#include <algorithm>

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

// The picture of the cells read so far, to tell a neighbour's overhang from stray ink.
class Explained {
public:
    Explained(int x, int y, int width, int height)
        : FX(x), FY(y), FWidth(width), FMask(std::size_t(width) * height)
    {}
    void Add(const GlyphSet& set, const Glyph& g, int x)
    {
        for (int row = 0; row < set.Height; ++row)
            for (int col = 0; col < set.Width; ++col)
                if (set.At(g, col, row) != Want::Dark && x - FX + col < FWidth)
                    FMask[std::size_t(row) * FWidth + x - FX + col] = true;
    }
    bool Has(int x, int y) const { return FMask[std::size_t(y - FY) * FWidth + x - FX]; }

private:
    int FX, FY, FWidth;
    std::vector<bool> FMask;
};

// How many stray inked pixels the glyph leaves unexplained at (x, y), or -1 when a pixel its
// strokes fill is not inked.
int Strays(const TPixelBuffer& shot, const GlyphSet& set, const Glyph& g, const Explained& seen,
           int x, int y, bool highlighted)
{
    int strays = 0;
    for (int row = 0; row < set.Height; ++row)
        for (int col = 0; col < Compared(set); ++col) {
            std::uint32_t c = shot.Pixels[std::size_t(y + row) * shot.Width + x + col];
            if (highlighted)
                c = Unblended(c);
            const Want want = set.At(g, col, row);
            if (want == Want::Ink && !Ink(set, c))
                return -1;
            if (want == Want::Dark && Ink(set, c) && !seen.Has(x + col, y + row))
                ++strays;
        }
    return strays;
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
    int fewest = set.Strays + 1;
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
