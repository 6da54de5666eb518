#include "tests/e2e/reader/dialog_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ScreenReader {

using namespace Platform;

namespace {
// Blending rounds differently from one renderer to the next.
constexpr int Tolerance = 6;
// How far the line above may reach into a line's slot.
constexpr int SpillRows = 2;

struct InkedPixel {
    int X, Y;
    int Alpha;
};

struct Rendered {
    int Width = 0, Height = 0;
    std::vector<InkedPixel> Inked;
    std::vector<bool> Covered;  // Width x Height: any ink at all
};

Rendered Render(TTF_Font* font, const std::string& line)
{
    Rendered r;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{0, 0, 0, 255});
    if (!s)
        throw Exception("SDL_ttf cannot render the line: " + std::string(TTF_GetError()));
    r.Width = s->w;
    r.Height = s->h;
    r.Covered.assign(std::size_t(s->w) * s->h, false);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
            Uint32 pixel = 0;
            std::copy_n(row + x * s->format->BytesPerPixel, s->format->BytesPerPixel,
                        reinterpret_cast<std::uint8_t*>(&pixel));
            Uint8 red, green, blue, alpha;
            SDL_GetRGBA(pixel, s->format, &red, &green, &blue, &alpha);
            if (alpha > 0) {
                r.Inked.push_back({x, y, alpha});
                r.Covered[std::size_t(y) * s->w + x] = true;
            }
        }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return r;
}

bool Near(std::uint32_t pixel, int r, int g, int b)
{
    const TColor c = TColor(pixel);
    return std::abs(GetRValue(c) - r) <= Tolerance && std::abs(GetGValue(c) - g) <= Tolerance &&
           std::abs(GetBValue(c) - b) <= Tolerance;
}

// Inked pixels off at (x, y), counting no further than `limit`.
int OffAt(const TPixelBuffer& shot, const Rendered& r, std::uint32_t background, int x, int y,
          int limit)
{
    const TColor bg = TColor(background);
    int off = 0;
    for (const InkedPixel& p : r.Inked) {
        const auto blend = [&](int channel) { return channel * (255 - p.Alpha) / 255; };
        const std::uint32_t seen = shot.Pixels[std::size_t(y + p.Y) * shot.Width + x + p.X];
        if (!Near(seen, blend(GetRValue(bg)), blend(GetGValue(bg)), blend(GetBValue(bg))) &&
            ++off > limit)
            break;
    }
    return off;
}

// The line's band across the whole picture holds background wherever the line has no ink. The
// band is the line's own slot: a box draws its lines one line skip apart, and glyphs that reach
// below the font's descent (brackets, underscores) spill into the top of the next line's slot.
bool Alone(const TPixelBuffer& shot, const Rendered& r, int lineSkip, std::uint32_t background,
           int x, int y)
{
    const TColor bg = TColor(background);
    for (int row = y + SpillRows; row < y + std::min(r.Height, lineSkip); ++row)
        for (int col = 0; col < shot.Width; ++col) {
            const bool inside = col >= x && col < x + r.Width;
            if (inside && r.Covered[std::size_t(row - y) * r.Width + col - x])
                continue;
            if (!Near(shot.Pixels[std::size_t(row) * shot.Width + col], GetRValue(bg),
                      GetGValue(bg), GetBValue(bg)))
                return false;
        }
    return true;
}
}  // namespace

LineSearch FindLine(const TPixelBuffer& shot, TTF_Font* font, const std::string& line, int fromY)
{
    const Rendered r = Render(font, line);
    LineSearch best;
    best.Inked = int(r.Inked.size());
    best.Off = best.Inked + 1;
    if (shot.Pixels.empty() || r.Inked.empty())
        return best;
    const std::uint32_t background = shot.Pixels[0];
    for (int y = std::max(0, fromY); y + r.Height <= shot.Height; ++y)
        for (int x = 0; x + r.Width <= shot.Width; ++x) {
            const int off = OffAt(shot, r, background, x, y, best.Off - 1);
            if (off >= best.Off)
                continue;
            best.X = x;
            best.Y = y;
            best.Off = off;
            if (off == 0) {
                best.Found = true;
                best.Alone = Alone(shot, r, TTF_FontLineSkip(font), background, x, y);
                return best;
            }
        }
    return best;
}

}  // namespace ScreenReader
