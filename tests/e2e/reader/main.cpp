// zq_screen_reader: what the game shows, read from a screenshot, for the end-to-end scripts.
//
//   zq_screen_reader text   BMP_DIR SHOT X Y CELLS   Font0 glyphs (digits, A..Z), 12 pixels apart
//   zq_screen_reader digits BMP_DIR SHOT X Y CELLS   Font2 digits (the HUD's numbers), 10 apart
//   zq_screen_reader label  BMP_DIR SHOT X Y         which HUD label (ISC) is drawn at X, Y
//   zq_screen_reader dialog SHOT LINE...             each line of a box's text, in order
//
// The glyph modes print the text read: ' ' for a dark cell, '?' for a cell that holds something
// else, highlighted runs in brackets, trailing blanks dropped. The dialog mode prints where each
// line starts, or says which line is not there and exits 1. Bad arguments or files exit 2.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/zq_layout.h"
#include "platform/vcl/sdl_dialog.h"
#include "tests/e2e/reader/dialog_text.h"
#include "tests/e2e/reader/glyph_reader.h"
#include "tests/e2e/reader/screenshot.h"

using namespace Platform;
using namespace ScreenReader;

namespace {
const char Usage[] = "usage: zq_screen_reader text|digits BMP_DIR SHOT X Y CELLS\n"
                     "       zq_screen_reader label BMP_DIR SHOT X Y\n"
                     "       zq_screen_reader dialog SHOT LINE...\n";

std::vector<std::string> Characters(const char* keys)
{
    std::vector<std::string> names;
    for (const char* k = keys; *k; ++k)
        names.emplace_back(1, *k);
    return names;
}

// The labels' names in strip order (ZqLayout::LabelScore ... LabelRanking).
const std::vector<std::string> LabelNames = {"SCORE", "HI-SCORE", "RECOVER", "RANKING"};

int Number(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < -100000 || n > 100000)
        throw Exception(std::string("not a number: '") + text + "'");
    return int(n);
}

GlyphSet SetFor(const std::string& mode, const std::string& bmpDir)
{
    using namespace ZqLayout;
    const auto file = [&](const StripList& s) { return bmpDir + "/" + s.Name + ".bmp"; };
    if (mode == "text")
        return LoadGlyphSet(file(GlyphStrip), GlyphStrip.Width, GlyphStrip.Height, 12,
                            Characters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    if (mode == "digits")
        return LoadGlyphSet(file(DigitStrip), DigitStrip.Width, DigitStrip.Height, 10,
                            Characters("0123456789"));
    return LoadGlyphSet(file(LabelStrip), LabelStrip.Width, LabelStrip.Height, LabelStrip.Width,
                        LabelNames);
}

int ReadGlyphs(const std::vector<std::string>& args)
{
    const bool label = args[0] == "label";
    if (args.size() != (label ? 5u : 6u)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const GlyphSet set = SetFor(args[0], args[1]);
    const TPixelBuffer shot = LoadScreenshot(args[2]);
    const int cells = label ? 1 : Number(args[5].c_str());
    if (cells < 1 || cells > 100)
        throw Exception("CELLS must be 1 to 100");
    std::printf(
        "%s\n",
        ReadCells(shot, set, Number(args[3].c_str()), Number(args[4].c_str()), cells).c_str());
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
        if (!args.empty() && (args[0] == "text" || args[0] == "digits" || args[0] == "label"))
            return ReadGlyphs(args);
        if (!args.empty() && args[0] == "dialog")
            return FindDialogLines(args);
        std::fputs(Usage, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zq_screen_reader: %s\n", e.what());
        return 2;
    }
}
