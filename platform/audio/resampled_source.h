// A source at a rate of its own, brought into the stream at AudioRate: its frames are pulled as
// each block needs them, dated so that a message sounds at the stream frame it would at the
// stream's rate, and converted with a windowed-sinc filter whose state runs on from block to block.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/mixer.h"

namespace Platform {

class ResampledSource {
public:
    // Adds frames at AudioRate of a source rendering at rate into out. A block that does not
    // follow on from the last (the stream started afresh) starts a new run of the source's frames.
    void Render(AudioSource& source, int rate, float* out, int frames, const BlockTiming& timing);

private:
    void Configure(int rate);
    void Start(std::int64_t origin);
    void Pull(AudioSource& source, std::int64_t until, const BlockTiming& timing);
    void Convolve(std::int64_t frame, float* out) const;
    void Drop(std::int64_t before);

    int FRate = 0;
    int FHalfWidth = 0;          // source frames each side of a frame's centre that it takes
    std::vector<float> FKernel;  // the filter at TableSteps points per source frame
    bool FRunning = false;
    std::int64_t FOrigin = 0;      // stream frame at which source frame 0 sounds
    std::int64_t FDone = 0;        // stream frames made since FOrigin
    std::int64_t FPulled = 0;      // source frames rendered so far
    std::int64_t FInputStart = 0;  // the source frame at the front of FInput
    std::vector<float> FInput;     // interleaved stereo, kept from block to block
};

}  // namespace Platform
