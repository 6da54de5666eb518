// Redraws a terminal by lines: only the lines that changed since the last frame are written,
// each with cursor addressing, so a frame costs what changed.
#pragma once
#include <string>
#include <vector>

namespace VtPlay {

class ScreenDiff {
public:
    // The bytes that turn the last frame into this one; the first frame, and the first after
    // Invalidate, clears the screen and writes every line.
    std::string Next(const std::vector<std::string>& lines);
    // The terminal changed under us (a new size): the next frame starts from a clear screen.
    void Invalidate();

private:
    std::vector<std::string> FShown;
    bool FClear = true;
};

}  // namespace VtPlay
