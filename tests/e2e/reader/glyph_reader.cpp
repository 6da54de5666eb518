#include "tests/e2e/reader/glyph_reader.h"

#include <algorithm>

#include "platform/vcl/imglist.h"

namespace ScreenReader {

using namespace Platform;

namespace {
// Stars are single pixels: a blank cell may hold a few of them.
constexpr int StrayPixelsInBlank = 3;
constexpr int InkLevel = 40;

bool Ink(std::uint32_t c)
{
    return std::max({GetRValue(TColor(c)), GetGValue(TColor(c)), GetBValue(TColor(c))}) > InkLevel;
}

std::vector<std::uint32_t> Drawn(TImageList& list, int index, TDrawingStyle style)
{
    TBitmap cell;
    cell.SetSize(list.Width, list.Height);
    cell.Canvas->Brush->Color = clBlack;
    cell.Canvas->FillRect(cell.Canvas->ClipRect);
    list.DrawingStyle = style;
    list.BlendColor = clYellow;
    list.Draw(cell.Canvas, 0, 0, index);
    return cell.Buffer().Pixels;
}

// Glyph pixels beyond the advance may lie under the next cell's glyph, drawn later: only the
// columns before it are compared.
int Compared(const GlyphSet& set)
{
    return std::min(set.Advance, set.Width);
}

bool Matches(const TPixelBuffer& shot, const GlyphSet& set, const std::vector<std::uint32_t>& look,
             const std::vector<std::uint32_t>& mask, int x, int y)
{
    if (x < 0 || y < 0 || y + set.Height > shot.Height || x + Compared(set) > shot.Width)
        return false;
    for (int row = 0; row < set.Height; ++row)
        for (int col = 0; col < Compared(set); ++col) {
            const std::size_t g = std::size_t(row) * set.Width + col;
            if (mask[g] != 0 && shot.Pixels[std::size_t(y + row) * shot.Width + x + col] != look[g])
                return false;
        }
    return true;
}

int OpaqueCount(const GlyphSet& set, const Glyph& glyph)
{
    int n = 0;
    for (int row = 0; row < set.Height; ++row)
        for (int col = 0; col < Compared(set); ++col)
            n += glyph.Normal[std::size_t(row) * set.Width + col] != 0;
    return n;
}

struct CellMatch {
    const Glyph* Found = nullptr;
    bool Highlighted = false;
};

// The glyph with the most pixels among those that match: a glyph whose pixels are a subset of
// another's (F in E) matches wherever the larger one is drawn.
CellMatch BestMatch(const TPixelBuffer& shot, const GlyphSet& set, int x, int y)
{
    CellMatch best;
    int bestCount = 0;
    for (const Glyph& g : set.Glyphs) {
        const int count = OpaqueCount(set, g);
        if (count <= bestCount)
            continue;
        for (bool highlighted : {false, true}) {
            if (Matches(shot, set, highlighted ? g.Highlighted : g.Normal, g.Normal, x, y)) {
                best = {&g, highlighted};
                bestCount = count;
                break;
            }
        }
    }
    return best;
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
                if (g.Normal[std::size_t(row) * set.Width + col] != 0 && x - FX + col < FWidth)
                    FMask[std::size_t(row) * FWidth + x - FX + col] = true;
    }
    bool Has(int x, int y) const { return FMask[std::size_t(y - FY) * FWidth + x - FX]; }

private:
    int FX, FY, FWidth;
    std::vector<bool> FMask;
};

bool Dark(const TPixelBuffer& shot, const GlyphSet& set, const Explained& seen, int x, int y)
{
    int stray = 0;
    for (int row = y; row < y + set.Height; ++row)
        for (int col = x; col < x + Compared(set); ++col) {
            if (col < 0 || row < 0 || col >= shot.Width || row >= shot.Height)
                return false;
            if (!seen.Has(col, row) && Ink(shot.Pixels[std::size_t(row) * shot.Width + col]))
                ++stray;
        }
    return stray <= StrayPixelsInBlank;
}
}  // namespace

GlyphSet LoadGlyphSet(const std::string& file, int width, int height, int advance,
                      const std::vector<std::string>& names)
{
    TImageList list(nullptr, width, height);
    list.FileLoad(rtBitmap, file, clBlack);
    if (list.Count < int(names.size()))
        throw Exception(file + " holds " + std::to_string(list.Count) + " images, not " +
                        std::to_string(names.size()));
    GlyphSet set{width, height, advance, {}};
    for (std::size_t i = 0; i < names.size(); ++i)
        set.Glyphs.push_back(
            {names[i], Drawn(list, int(i), dsNormal), Drawn(list, int(i), dsSelected)});
    return set;
}

std::string ReadCells(const TPixelBuffer& shot, const GlyphSet& set, int x, int y, int cells)
{
    Explained seen(x, y, cells * set.Advance + set.Width, set.Height);
    std::string text;
    bool inHighlight = false;
    for (int i = 0; i < cells; ++i) {
        const int cx = x + i * set.Advance;
        const CellMatch m = BestMatch(shot, set, cx, y);
        const bool highlighted = m.Found && m.Highlighted;
        if (highlighted != inHighlight)
            text += highlighted ? '[' : ']';
        inHighlight = highlighted;
        if (m.Found) {
            seen.Add(set, *m.Found, cx);
            text += m.Found->Name;
        } else {
            text += Dark(shot, set, seen, cx, y) ? ' ' : '?';
        }
    }
    if (inHighlight)
        text += ']';
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace ScreenReader
