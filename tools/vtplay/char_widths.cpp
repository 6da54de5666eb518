/*
 * Gives a code point's terminal columns by binary-searching two sorted range tables, with the
 * zero-width table checked before the double-width one.
 */
#include "tools/vtplay/char_widths.h"

#include <algorithm>
#include <iterator>

namespace VtPlay {

namespace {
struct CodeRange {
    std::uint32_t First, Last;
};

#include "tools/vtplay/char_width_ranges.inc"

template <std::size_t N>
bool Within(const CodeRange (&table)[N], std::uint32_t code)
{
    const auto after =
        std::upper_bound(std::begin(table), std::end(table), code,
                         [](std::uint32_t c, const CodeRange& r) { return c < r.First; });
    // The last range starting at or below code holds it only when code is at most that range's
    // Last.
    return after != std::begin(table) && code <= std::prev(after)->Last;
}
}  // namespace

int CharColumns(std::uint32_t code)
{
    if (Within(ZeroColumns, code))
        return 0;
    return Within(TwoColumns, code) ? 2 : 1;
}

}  // namespace VtPlay
