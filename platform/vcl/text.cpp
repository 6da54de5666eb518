// Canvas text through SDL_ttf. What a text renders to is kept per (text, size, style) as a
// coverage mask, so a text drawn every frame costs one blend of its pixels.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <tuple>

#include "platform/vcl/fonts.h"
#include "platform/vcl/graphics.h"

namespace Platform {

namespace {
// The rendered text as one coverage byte per pixel, row after row; a Width of 0 marks a text with
// nothing to draw.
struct TextMask {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Coverage;
};
using TextKey = std::tuple<AnsiString, int, bool>;
// When the cache holds this many entries, the next new text empties all of it rather than evicting
// one entry.
constexpr std::size_t MaxCachedTexts = 512;

std::map<TextKey, TextMask>& TextCache()
{
    static std::map<TextKey, TextMask> cache;
    return cache;
}

// Converts points to pixels at 96 per inch, rounded to nearest by adding half of 72: size 10 gives
// (960 + 36) / 72 = 13. Sizes that would give 0 or less give 1.
int PixelSize(const TFont& font)
{
    return std::max(1, (font.Size * 96 + 36) / 72);
}

// Only boldness is in the key, not italic or other styles. The entry is created before rendering,
// so a missing font or an empty text is cached as an empty mask and not tried again.
const TextMask& MaskFor(const TFont& font, const AnsiString& text)
{
    const bool bold = font.Style.Contains(fsBold);
    const TextKey key{text, PixelSize(font), bold};
    auto& cache = TextCache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= MaxCachedTexts)
        cache.clear();
    TextMask& mask = cache[key];
    TTF_Font* ttf = Platform::OpenFont(
        bold ? Platform::FontKind::SansBold : Platform::FontKind::Sans, PixelSize(font));
    if (!ttf || text.empty())
        return mask;
    // Solid rendering: an 8-bit surface whose index 0 is the background, every other the text.
    SDL_Surface* rendered = TTF_RenderUTF8_Solid(ttf, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered)
        return mask;
    mask.Width = rendered->w;
    mask.Height = rendered->h;
    mask.Coverage.resize(std::size_t(rendered->w) * rendered->h);
    SDL_LockSurface(rendered);
    for (int y = 0; y < rendered->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rendered->pixels) + y * rendered->pitch;
        for (int x = 0; x < rendered->w; ++x)
            mask.Coverage[std::size_t(y) * rendered->w + x] = row[x] ? 255 : 0;
    }
    SDL_UnlockSurface(rendered);
    SDL_FreeSurface(rendered);
    return mask;
}

// Blends the three low bytes separately, rounding to nearest, and leaves the top byte 0. For
// example, a channel of 0 under 255 at alpha 128 gives (32640 + 127) / 255 = 128.
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        out |= ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}
}  // namespace

void TCanvas::TextOut(int x, int y, const AnsiString& text)
{
    const TextMask& mask = MaskFor(FFont, text);
    if (mask.Width == 0)
        return;
    FBuffer.Touch();
    if (FBrush.Style == bsSolid) {
        const std::uint32_t back = std::uint32_t(FBrush.Color) & 0xFFFFFF;
        for (int row = 0; row < mask.Height; ++row)
            FillSpan(y + row, x, x + mask.Width, back);
    }
    const std::uint32_t color = std::uint32_t(FFont.Color) & 0xFFFFFF;
    // Clips to the buffer: starting at max(0, -y) skips rows above the top, and the loop
    // conditions stop at the bottom and right edges.
    for (int row = std::max(0, -y); row < mask.Height && y + row < FBuffer.Height; ++row) {
        const std::uint8_t* cover = &mask.Coverage[std::size_t(row) * mask.Width];
        std::uint32_t* out = FBuffer.Pixels.data() + std::size_t(y + row) * FBuffer.Width;
        for (int col = std::max(0, -x); col < mask.Width && x + col < FBuffer.Width; ++col) {
            std::uint32_t& p = out[x + col];
            if (cover[col] == 255)
                p = color;
            else if (cover[col] != 0)
                p = Mix(p, color, cover[col]);
        }
    }
}

// Measuring uses the same cache, so a text that is measured and then drawn in the same font is
// rendered only once.
int TCanvas::TextWidth(const AnsiString& text)
{
    return MaskFor(FFont, text).Width;
}

int TCanvas::TextHeight(const AnsiString& text)
{
    return MaskFor(FFont, text).Height;
}

}  // namespace Platform
