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
        // The row is erased before it is written: an erase after a line as wide as the screen
        // would take its last column with it (the cursor waits on that column to wrap).
        out += "\x1b[" + std::to_string(row + 1) + ";1H\x1b[2K";
        if (has)
            out += lines[row];
    }
    FShown = lines;
    return out;
}

void ScreenDiff::Invalidate()
{
    FClear = true;
}

}  // namespace VtPlay
