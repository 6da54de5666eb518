// The reader's own idea of what the game's glyphs look like: the 5 x 7 dot patterns of the
// letters and digits, how far apart the game sets them, and the label words' images. Written
// down here, apart from the game and the asset generator, so that a glyph the game draws wrong
// or sets in the wrong place reads wrong.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ScreenReader {

// What a pixel of a cell must show where its glyph is drawn.
enum class Want : char { Either, Ink, Dark };

// The colour a font's strokes keep, light or dark: the green letters have more green than red or
// blue, the HUD's digits more blue than red and no less than green. Ink of another colour where a
// glyph is dark is something drawn over it (a firework's spark), not a stroke of another glyph.
enum class Hue : char { Any, Green, Blue };

struct Glyph {
    std::string Name;
    std::vector<Want> Pixels;  // row by row, Width x Height
};

struct GlyphSet {
    int Width = 0, Height = 0;
    int Advance = 0;  // from one cell to the next
    int Strays = 0;   // inked pixels (stars) a cell may hold where its glyph is dark
    // A pixel brighter than this in any channel is inked: a stroke's middle is, its dark rim
    // and the sky behind are not.
    int InkLevel = 0;
    Hue Strokes = Hue::Any;
    std::vector<Glyph> Glyphs;
    Want At(const Glyph& g, int col, int row) const
    {
        return g.Pixels[std::size_t(row) * Width + col];
    }
};

// The letter font: digits and A..Z, 12 pixels apart.
const GlyphSet& TextGlyphs();
// The HUD's slanted digits, 10 pixels apart.
const GlyphSet& DigitGlyphs();
// The HUD's and the ranking's word labels, one to a 75 x 17 cell.
const GlyphSet& LabelGlyphs();

// A glyph as its dot pattern would draw it: the pixels its strokes cover (most of the pixel)
// must be inked, those they do not touch dark. Raises Platform::Exception for a pattern that
// is not 7 rows of 5 dots.
struct Pen {
    float X, Y;    // centre of the top-left dot in the cell
    float Dx, Dy;  // dot spacing
    float Radius;  // stroke radius
    float Slant;   // x shift per pixel upward
};
Glyph DrawPattern(const std::string& name, const std::vector<std::string>& rows, const Pen& pen,
                  int width, int height);

}  // namespace ScreenReader
