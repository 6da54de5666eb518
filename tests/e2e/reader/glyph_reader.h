// Reading the game's bitmap text back out of a screenshot: glyphs cut from the run folder's
// strips, matched cell by cell at the place the game draws them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

namespace ScreenReader {

struct Glyph {
    std::string Name;
    std::vector<std::uint32_t> Normal;       // as drawn plainly; black where transparent
    std::vector<std::uint32_t> Highlighted;  // as drawn blended with yellow
};

struct GlyphSet {
    int Width = 0, Height = 0;
    int Advance = 0;  // from one cell to the next
    std::vector<Glyph> Glyphs;
};

// The first names.size() images of a strip BMP, loaded as the game loads it (black is
// transparent). Raises Platform::Exception for a broken or short strip.
GlyphSet LoadGlyphSet(const std::string& file, int width, int height, int advance,
                      const std::vector<std::string>& names);

// The text in `cells` cells from (x, y): a glyph's name, ' ' for a dark cell, '?' for a cell
// that is neither; highlighted runs in brackets; trailing blanks dropped.
std::string ReadCells(const Platform::TPixelBuffer& shot, const GlyphSet& set, int x, int y,
                      int cells);

}  // namespace ScreenReader
