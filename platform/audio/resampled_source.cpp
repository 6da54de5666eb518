#include "platform/audio/resampled_source.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr std::int64_t NsPerSecond = 1000000000;
// Zero crossings of the sinc each side: the more, the steeper the slope from pass band to stop
// band (here about 4 % of the cut-off); the Blackman window keeps the stop band 75 dB down.
constexpr int ZeroCrossings = 32;
// The pass band ends a little below the lower rate's Nyquist, leaving room for the slope.
constexpr double PassBand = 0.95;
// Kernel points per source frame; the filter is read between them in straight lines.
constexpr int TableSteps = 256;

std::int64_t FramesToNs(std::int64_t frames, int rate)
{
    return frames / rate * NsPerSecond + frames % rate * NsPerSecond / rate;
}
}  // namespace

void ResampledSource::Configure(int rate)
{
    FRate = rate;
    FRunning = false;
    // A cut-off as a fraction of the source's Nyquist: the output's, when that is lower.
    const double cutoff = PassBand * std::min(1.0, static_cast<double>(AudioRate) / rate);
    FHalfWidth = static_cast<int>(std::ceil(ZeroCrossings / cutoff));
    FKernel.assign(static_cast<std::size_t>(FHalfWidth) * TableSteps + 2, 0.0f);
    for (std::size_t i = 0; i + 1 < FKernel.size(); ++i) {
        const double t = static_cast<double>(i) / TableSteps;
        const double x = Pi * cutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
        const double u = Pi * t / FHalfWidth;
        const double window = 0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2.0 * u);
        FKernel[i] = static_cast<float>(cutoff * sinc * window);
    }
    // Room for a device block and the filter's reach, so blocks of that size never allocate.
    FInput.reserve(2 * (static_cast<std::size_t>(AudioBlockFrames) * rate / AudioRate +
                        2 * static_cast<std::size_t>(FHalfWidth) + 2));
}

void ResampledSource::Start(std::int64_t origin)
{
    FRunning = true;
    FOrigin = origin;
    FDone = 0;
    FPulled = 0;
    // silence before the source's first frame, for the filter's reach back
    FInputStart = -FHalfWidth;
    FInput.assign(2 * static_cast<std::size_t>(FHalfWidth), 0.0f);
}

void ResampledSource::Render(AudioSource& source, int rate, float* out, int frames,
                             const BlockTiming& timing)
{
    if (rate != FRate)
        Configure(rate);
    if (!FRunning || timing.FirstFrame != FOrigin + FDone)
        Start(timing.FirstFrame);
    // Stream frame j stands at source position j * rate / AudioRate, and takes the source
    // frames up to FHalfWidth past it.
    const std::int64_t last = FDone + frames - 1;
    Pull(source, last * FRate / AudioRate + FHalfWidth + 1, timing);
    for (int i = 0; i < frames; ++i)
        Convolve(FDone + i, out + 2 * i);
    FDone += frames;
    Drop(FDone * FRate / AudioRate - FHalfWidth + 1);
}

// Renders the source's frames up to until, dated by the block's time: source frame s sounds at
// stream frame FOrigin + s * AudioRate / rate.
void ResampledSource::Pull(AudioSource& source, std::int64_t until, const BlockTiming& timing)
{
    if (until <= FPulled)
        return;
    const auto frames = static_cast<int>(until - FPulled);
    const std::size_t at = FInput.size();
    FInput.resize(at + 2 * static_cast<std::size_t>(frames), 0.0f);
    const std::int64_t originNs =
        timing.FirstTimeNs - FramesToNs(timing.FirstFrame - FOrigin, AudioRate);
    const BlockTiming own{FPulled, originNs + FramesToNs(FPulled, FRate), timing.LatencyNs, FRate};
    source.Render(FInput.data() + at, frames, own);
    FPulled = until;
}

// The filter's taps sit a whole source frame apart: TableSteps apart in the table, all read at
// one fraction between its points on each side of the centre.
void ResampledSource::Convolve(std::int64_t frame, float* out) const
{
    const std::int64_t position = frame * FRate;  // in 1/AudioRate source frames
    const std::int64_t centre = position / AudioRate;
    const double at = static_cast<double>(position % AudioRate) * TableSteps / AudioRate;
    const auto step = static_cast<std::ptrdiff_t>(at);
    const auto part = static_cast<float>(at - static_cast<double>(step));
    const float* in = FInput.data() + 2 * (centre - FInputStart);
    const float* kernel = FKernel.data();
    float left = 0.0f;
    float right = 0.0f;
    // the centre frame and those before it, at fraction + m frames
    for (std::ptrdiff_t m = 0, i = step; m < FHalfWidth; ++m, i += TableSteps) {
        const float h = kernel[i] + (kernel[i + 1] - kernel[i]) * part;
        left += h * in[-2 * m];
        right += h * in[-2 * m + 1];
    }
    // those after it, at m - fraction frames
    const std::ptrdiff_t back = part > 0.0f ? step + 1 : step;
    const float partAfter = part > 0.0f ? 1.0f - part : 0.0f;
    for (std::ptrdiff_t m = 1, i = TableSteps - back; m <= FHalfWidth; ++m, i += TableSteps) {
        const float h = kernel[i] + (kernel[i + 1] - kernel[i]) * partAfter;
        left += h * in[2 * m];
        right += h * in[2 * m + 1];
    }
    out[0] += left;
    out[1] += right;
}

void ResampledSource::Drop(std::int64_t before)
{
    if (before <= FInputStart)
        return;
    FInput.erase(FInput.begin(), FInput.begin() + 2 * (before - FInputStart));
    FInputStart = before;
}

}  // namespace Platform
