#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/mixer.h"

namespace Platform {

namespace {
// The level a peak of the given height is brought to: itself up to the knee, then a curve rising
// ever more slowly towards the ceiling, with no bend at the knee. Strictly rising, so a wave that
// climbs past the knee still climbs, only less: no run of samples is held at one level.
float Shaped(float peak)
{
    constexpr float Room = Limiter::Ceiling - Limiter::Knee;
    const float over = (peak - Limiter::Knee) / Room;
    return Limiter::Knee + Room * over / (1.0f + over);
}
}  // namespace

Limiter::Limiter(int rate) : FRelease(std::exp(-1.0f / (ReleaseSeconds * static_cast<float>(rate))))
{}

void Limiter::Run(float* samples, int frames)
{
    for (int i = 0; i < frames; ++i) {
        float& left = samples[2 * i];
        float& right = samples[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        FEnvelope = std::max(peak, FEnvelope * FRelease);
        // Below the knee the envelope no longer matters; zero keeps it out of denormal floats.
        if (FEnvelope <= Knee) {
            FEnvelope = 0.0f;
            continue;
        }
        // A peak sets the envelope and is shaped; the frames after it, while the envelope falls
        // back, share its gain, which rises smoothly again.
        const float gain = Shaped(FEnvelope) / FEnvelope;
        left *= gain;
        right *= gain;
    }
}

}  // namespace Platform
