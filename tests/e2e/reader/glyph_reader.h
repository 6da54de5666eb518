// Reading the game's bitmap text back out of a screenshot: each cell matched, at the place the
// game draws it, against the reader's own shapes of the glyphs (glyph_shapes.h).
#pragma once
#include <string>

#include "platform/vcl/graphics.h"
#include "tests/e2e/reader/glyph_shapes.h"

namespace ScreenReader {

// The text in `cells` cells from (x, y): a glyph's name, ' ' for a dark cell, '?' for a cell
// that is neither; runs drawn blended with yellow (the ranking's new entry) in brackets;
// trailing blanks dropped.
std::string ReadCells(const Platform::TPixelBuffer& shot, const GlyphSet& set, int x, int y,
                      int cells);

}  // namespace ScreenReader
