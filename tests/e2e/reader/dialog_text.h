// Finding a line of a dialog's text in a screenshot: the line is rendered with the dialog's own
// font and looked for pixel by pixel.
#pragma once
#include <SDL_ttf.h>

#include <string>

#include "platform/vcl/graphics.h"

namespace ScreenReader {

struct LineSearch {
    bool Found = false;
    int X = 0, Y = 0;    // where the line starts, or the closest place when not found
    int Off = 0;         // inked pixels off there
    int Inked = 0;       // inked pixels of the rendered line
    bool Alone = false;  // nothing else on the line's band
};

// The first place at or below `fromY` where the line, drawn in black with `font` over the
// picture's background (the colour of its top-left pixel), shows: every inked pixel within a
// few levels of its blend.
LineSearch FindLine(const Platform::TPixelBuffer& shot, TTF_Font* font, const std::string& line,
                    int fromY);

}  // namespace ScreenReader
