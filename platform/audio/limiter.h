// The last stage of the mix: keeps every sample below full scale by lowering the gain smoothly,
// never by cutting the top off a wave. Frames below the knee pass untouched.
#pragma once
#include "platform/audio/mixer.h"

namespace Platform {

class Limiter {
public:
    static constexpr float Knee = 0.7f;      // about -3 dBFS
    static constexpr float Ceiling = 0.97f;  // approached, never reached
    static constexpr float ReleaseSeconds = 0.06f;

    explicit Limiter(int rate = AudioRate);

    // Limits frames of interleaved stereo in place; both channels take the same gain.
    void Run(float* samples, int frames);
    void Reset() { FEnvelope = 0.0f; }

private:
    float FRelease;          // the envelope's fall per frame
    float FEnvelope = 0.0f;  // the peak followed: up at once, down at the release rate
};

}  // namespace Platform
