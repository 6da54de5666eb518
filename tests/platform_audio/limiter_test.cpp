#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/limiter.h"
#include "platform/audio/mixer.h"

using namespace Platform;

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr int Block = Platform::AudioBlockFrames;

// Interleaved stereo of the given length, each frame's two samples from signal(frame, channel).
std::vector<float> Stereo(int frames, const std::function<double(int, int)>& signal)
{
    std::vector<float> s(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            s[2 * i + c] = static_cast<float>(signal(i, c));
    return s;
}
double Sine(int frame, double hz, double amplitude)
{
    return amplitude * std::sin(2 * Pi * hz * frame / Platform::AudioRate);
}
double Square(int frame, double hz, double amplitude)
{
    return Sine(frame, hz, 1.0) >= 0 ? amplitude : -amplitude;
}

// Through the limiter in device blocks, as the mixer runs it.
std::vector<float> Limited(const std::vector<float>& in)
{
    Platform::Limiter limiter;
    std::vector<float> out = in;
    const int frames = static_cast<int>(out.size() / 2);
    for (int at = 0; at < frames; at += Block)
        limiter.Run(out.data() + 2 * at, std::min(Block, frames - at));
    return out;
}

// The peak of frames [from, to), or of all.
float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (std::size_t i = 2 * from; i < std::min(2 * to, s.size()); ++i)
        peak = std::max(peak, std::fabs(s[i]));
    return peak;
}
// The longest run of equal samples in one channel: a clamp leaves dozens.
int LongestRun(const std::vector<float>& s)
{
    int longest = 1;
    for (int c = 0; c < 2; ++c) {
        int run = 1;
        for (std::size_t i = 2 + c; i < s.size(); i += 2) {
            run = s[i] == s[i - 2] ? run + 1 : 1;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

struct Case {
    const char* Name;
    std::function<double(int, int)> Signal;
    bool Unchanged;  // quiet enough to pass bit for bit
};

TEST(Limiter, QuietFramesPassUntouchedAndLoudOnesStayBelowFullScaleUnflattened)
{
    const Case cases[] = {
        {"silence", [](int, int) { return 0.0; }, true},
        {"quiet sine", [](int i, int) { return Sine(i, 440, 0.5); }, true},
        {"square just under the knee", [](int i, int) { return Square(i, 300, 0.69); }, true},
        {"stereo, one channel loud", [](int i, int c) { return Sine(i, 220, c ? 0.9 : 0.1); },
         false},
        {"full-scale sine", [](int i, int) { return Sine(i, 1000, 1.0); }, false},
        {"full-scale square", [](int i, int) { return Square(i, 500, 1.0); }, false},
        {"sine four times full scale", [](int i, int) { return Sine(i, 100, 4.0); }, false},
        {"two loud tones summed", [](int i, int) { return Sine(i, 330, 0.8) + Sine(i, 523, 0.7); },
         false},
        {"a huge spike in silence", [](int i, int) { return i == 3000 ? 1000.0 : 0.0; }, false},
    };
    for (const Case& c : cases) {
        const std::vector<float> in = Stereo(Platform::AudioRate / 2, c.Signal);
        const std::vector<float> out = Limited(in);
        if (c.Unchanged) {
            EXPECT_EQ(out, in) << c.Name;
            continue;
        }
        EXPECT_LT(Peak(out), Limiter::Ceiling) << c.Name;
        EXPECT_LE(LongestRun(out), LongestRun(in) + 1) << c.Name << ": no run pinned at a level";
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_GE(out[i] * in[i], 0.0f) << c.Name << ": the wave keeps its sign at " << i;
        EXPECT_GT(Peak(out), 0.8f * std::min(Peak(in), Limiter::Ceiling))
            << c.Name << ": reduced, not silenced";
    }
}

// After a burst the gain comes back within a few release times and quiet frames are exact again;
// on the way back it only rises, so the burst leaves no dip or pump behind.
TEST(Limiter, RecoversSmoothlyAfterABurst)
{
    const int burst = Platform::AudioRate / 10;
    const std::vector<float> in = Stereo(Platform::AudioRate, [burst](int i, int) {
        return i < burst ? Square(i, 200, 3.0) : Sine(i, 440, 0.4);
    });
    const std::vector<float> out = Limited(in);
    const std::size_t settled =
        burst + static_cast<std::size_t>(4 * Limiter::ReleaseSeconds * Platform::AudioRate);
    for (std::size_t i = 2 * settled; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i]) << "sample " << i << " after the burst";
    const std::size_t soon = burst + Platform::AudioRate / 100;
    EXPECT_LT(Peak(out, burst, soon), 0.5f * Peak(in, burst, soon))
        << "right after the burst the gain is still low";
    float lastGain = 0.0f;
    for (std::size_t i = 2 * burst; i < 2 * settled; i += 2) {
        if (std::fabs(in[i]) < 0.1f)
            continue;  // near a zero crossing the ratio says little
        const float gain = out[i] / in[i];
        ASSERT_GE(gain, lastGain - 1e-6f) << "sample " << i;
        lastGain = gain;
    }
}
}  // namespace
