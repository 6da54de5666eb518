#include "tools/vtplay/screen_diff.h"

#include <algorithm>

namespace VtPlay {

std::string ScreenDiff::Next(const std::vector<std::string>& lines)
{
    std::string out;
    if (FClear) {
        out = "\x1b[H\x1b[2J";
        FShown.clear();
        FClear = false;
    }
    const std::size_t rows = std::max(lines.size(), FShown.size());
    for (std::size_t row = 0; row < rows; ++row) {
        const bool had = row < FShown.size();
        const bool has = row < lines.size();
        if (had && has && FShown[row] == lines[row])
            continue;
        if (!has && had && FShown[row].empty())
            continue;
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        if (has)
            out += lines[row];
        out += "\x1b[K";
    }
    FShown = lines;
    return out;
}

void ScreenDiff::Invalidate()
{
    FClear = true;
}

}  // namespace VtPlay
