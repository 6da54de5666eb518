// zq_screen_reader: what the game shows, read from a screenshot, for the end-to-end scripts.
//
//   zq_screen_reader read SHOT STYLE X Y CELLS [STYLE X Y CELLS]...
//       the game's glyph text in CELLS cells from X, Y, one line a field; STYLE is text (the
//       letter font: digits and A..Z, 12 pixels apart), digits (the HUD's numbers, 10 apart) or
//       label (which word label is drawn at X, Y; CELLS 1). The glyphs are the reader's own
//       (glyph_shapes.cpp), not the game's files: a glyph the game draws wrong reads wrong.
//   zq_screen_reader dialog SHOT LINE...
//       where each line of a box's text starts, the lines in order from the top
//
// A field reads ' ' for a dark cell and '?' for a cell that holds something else, highlighted
// runs in brackets, trailing blanks dropped. A line not in the box exits 1; bad arguments or
// files exit 2.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vcl/sdl_dialog.h"
#include "tests/e2e/reader/dialog_text.h"
#include "tests/e2e/reader/glyph_reader.h"
#include "tests/e2e/reader/screenshot.h"

using namespace Platform;
using namespace ScreenReader;

namespace {
const char Usage[] = "usage: zq_screen_reader read SHOT STYLE X Y CELLS...\n"
                     "       zq_screen_reader dialog SHOT LINE...\n";

int Number(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < -100000 || n > 100000)
        throw Exception(std::string("not a number: '") + text + "'");
    return int(n);
}

const GlyphSet& SetFor(const std::string& style)
{
    if (style == "text")
        return TextGlyphs();
    if (style == "digits")
        return DigitGlyphs();
    if (style == "label")
        return LabelGlyphs();
    throw Exception("no style '" + style + "': text, digits or label");
}

int ReadFields(const std::vector<std::string>& args)
{
    if (args.size() < 6 || (args.size() - 2) % 4 != 0) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // A bad style fails before any field is printed.
    for (std::size_t f = 2; f < args.size(); f += 4)
        SetFor(args[f]);
    const TPixelBuffer shot = LoadScreenshot(args[1]);
    for (std::size_t f = 2; f < args.size(); f += 4) {
        const int cells = Number(args[f + 3].c_str());
        if (cells < 1 || cells > 100)
            throw Exception("CELLS must be 1 to 100");
        const std::string text = ReadCells(shot, SetFor(args[f]), Number(args[f + 1].c_str()),
                                           Number(args[f + 2].c_str()), cells);
        std::printf("%s\n", text.c_str());
    }
    return 0;
}

int FindDialogLines(const std::vector<std::string>& args)
{
    if (args.size() < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (TTF_Init() != 0)
        throw Exception(std::string("SDL_ttf does not start: ") + TTF_GetError());
    TTF_Font* font = DialogFont();
    if (!font)
        throw Exception("no font for the dialogs");
    const TPixelBuffer shot = LoadScreenshot(args[1]);
    int fromY = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const LineSearch s = FindLine(shot, font, args[i], fromY);
        if (!s.Found) {
            std::fprintf(stderr,
                         "line '%s' is not in %s (closest at %d,%d: %d of %d inked pixels off)\n",
                         args[i].c_str(), args[1].c_str(), s.X, s.Y, s.Off, s.Inked);
            return 1;
        }
        if (!s.Alone) {
            std::fprintf(stderr, "line '%s' at %d,%d has more beside it in %s\n", args[i].c_str(),
                         s.X, s.Y, args[1].c_str());
            return 1;
        }
        std::printf("%d %d\n", s.X, s.Y);
        fromY = s.Y + 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "read")
            return ReadFields(args);
        if (!args.empty() && args[0] == "dialog")
            return FindDialogLines(args);
        std::fputs(Usage, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zq_screen_reader: %s\n", e.what());
        return 2;
    }
}
