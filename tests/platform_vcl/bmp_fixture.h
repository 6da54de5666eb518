// Small BMP files made in memory, in the layouts the reader must accept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace BmpFixture {
// One file to build; the defaults give a 2 × 2, 24-bit, bottom-up file with the 40-byte header,
// compression 0, and no palette or masks.
struct Layout {
    Layout(int w = 2, int h = 2, int depth = 24) : width(w), height(h), bpp(depth) {}
    int width, height;
    int bpp;
    // Written as a negative height in the 40-byte header, and Make then stores the top row first.
    bool topDown = false;
    // Picks the 12-byte header, with 16-bit width and height and 3-byte palette entries, over the
    // 40-byte one with 4-byte entries.
    bool coreHeader = false;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;  // written after a 40-byte header when given
};

// rows top to bottom, each value a palette index or 0x00RRGGBB (16 bits: the raw word)
inline std::vector<std::uint8_t> Make(const Layout& s,
                                      const std::vector<std::vector<std::uint32_t>>& rows)
{
    const int header = s.coreHeader ? 12 : 40;
    const int entry = s.coreHeader ? 3 : 4;
    // Rows are padded to whole 32-bit words: for the default 2 × 2 at 24 bits, ((48 + 31) / 32) *
    // 4 = 8 bytes per row, so offset is 14 + 40 = 54 and the file is 54 + 2 * 8 = 70 bytes.
    const int stride = ((s.width * s.bpp + 31) / 32) * 4;
    const int offset = 14 + header + int(s.masks.size()) * 4 + int(s.palette.size()) * entry;
    std::vector<std::uint8_t> out(std::size_t(offset) + std::size_t(stride) * s.height, 0);
    // Writes v little-endian, lowest byte first, over the given number of bytes.
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + i] = std::uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, std::uint32_t(out.size()), 4);
    put(10, std::uint32_t(offset), 4);
    put(14, std::uint32_t(header), 4);
    if (s.coreHeader) {
        put(18, std::uint32_t(s.width), 2);
        put(20, std::uint32_t(s.height), 2);
        put(22, 1, 2);
        put(24, std::uint32_t(s.bpp), 2);
    } else {
        put(18, std::uint32_t(s.width), 4);
        put(22, std::uint32_t(s.topDown ? -s.height : s.height), 4);
        put(26, 1, 2);
        put(28, std::uint32_t(s.bpp), 2);
        put(30, s.compression, 4);
        // The palette length goes in as the count of colours used.
        put(46, std::uint32_t(s.palette.size()), 4);
    }
    std::size_t at = 14 + std::size_t(header);
    for (std::uint32_t m : s.masks)
        put(at, m, 4), at += 4;
    for (std::uint32_t c : s.palette)
        put(at, c, entry), at += entry;
    for (int y = 0; y < s.height; ++y) {
        // rows[0] is the top; in a bottom-up file of height 2 it lands in file row 1, one stride
        // past the offset.
        const int fileRow = s.topDown ? y : s.height - 1 - y;
        const std::size_t row = std::size_t(offset) + std::size_t(fileRow) * stride;
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = rows[y][x];
            switch (s.bpp) {
                // The buffer starts zeroed, so OR-ing places each pixel without touching its
                // neighbours; 1-bit pixels fill a byte from bit 7 down, so x = 8 starts the next
                // byte.
                case 1: out[row + x / 8] |= std::uint8_t((v & 1) << (7 - x % 8)); break;
                // Even x takes the high nibble, odd x the low one.
                case 4: out[row + x / 2] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
                case 8: out[row + x] = std::uint8_t(v); break;
                case 16: put(row + 2 * x, v, 2); break;
                case 24: put(row + 3 * x, v, 3); break;
                default: put(row + 4 * x, v, 4); break;
            }
        }
    }
    return out;
}
}  // namespace BmpFixture
