// The synthesizer's own output ramp: even to the ear, silent at its end, dated by the audio clock
// so that the blocks it is rendered in make no difference, and taken away at full level again;
// its rise the same ramp heard backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace {
using AudioTest::FramesToNs;
using AudioTest::MsToNs;

constexpr int WindowFrames = AudioRate / 20;  // 50 ms
constexpr double FadeStartMs = 300.0;

SynthEvent Short(std::int64_t ns, int status, int d1, int d2 = 0)
{
    return {
        ns, SynthEvent::Kind::Short, static_cast<std::uint32_t>(status | d1 << 8 | d2 << 16), {}};
}

// A dry engine holding a bassoon note from the start (its level stays within a tenth of a dB),
// driven block by block as an output would.
class RampRig {
public:
    explicit RampRig(std::unique_ptr<SynthEngine> engine) : FEngine(std::move(engine))
    {
        FEngine->Post(Short(0, 0xC0, 70));
        FEngine->Post(Short(0, 0x90, 60, 110));
    }
    void Fade(double atMs, std::uint32_t lengthMs, SynthEvent::Kind kind = SynthEvent::Kind::Fade)
    {
        FEngine->Post({MsToNs(atMs), kind, lengthMs, {}});
    }
    void Render(std::int64_t frames, int block)
    {
        std::vector<float> buffer(static_cast<std::size_t>(block) * AudioChannels);
        for (std::int64_t done = 0; done < frames; done += block) {
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            FEngine->Render(buffer.data(), block, BlockTiming{FFrames, FramesToNs(FFrames), 0});
            Out.insert(Out.end(), buffer.begin(), buffer.end());
            FFrames += block;
        }
    }
    // The level of a 50 ms window from `from` on, in dB (-200 for silence).
    double WindowDb(std::int64_t from) const
    {
        double sum = 0.0;
        for (std::int64_t i = from * AudioChannels; i < (from + WindowFrames) * AudioChannels; ++i)
            sum += std::fabs(Out[static_cast<std::size_t>(i)]);
        const double mean = sum / (WindowFrames * AudioChannels);
        return mean > 0.0 ? 20.0 * std::log10(mean) : -200.0;
    }
    // The frame a message dated ms sounds at.
    static std::int64_t FrameOf(double ms)
    {
        return std::llround((ms * 1e6 + SynthEngine::ScheduleAheadNs) * AudioRate / 1e9);
    }

    std::vector<float> Out;

private:
    std::unique_ptr<SynthEngine> FEngine;
    std::int64_t FFrames = 0;
};

class SynthFade : public ::testing::Test {
protected:
    void SetUp() override { SetSynthEffectsEnabled(false); }
    void TearDown() override { SetSynthEffectsEnabled(true); }

    // A rig with a fresh engine, or null (the test skips) without a soundfont.
    std::unique_ptr<RampRig> MakeRig()
    {
        std::unique_ptr<SynthEngine> engine = LoadSynthEngine();
        return engine ? std::make_unique<RampRig>(std::move(engine)) : nullptr;
    }
};

TEST_F(SynthFade, TheRampFallsEvenlyToSilenceWhateverTheBlockSize)
{
    for (const int lengthMs : {500, 1000, 3000}) {
        std::vector<double> first;  // the levels of the first block size, for the others
        for (const int block : {64, 512, 4096}) {
            const std::string name =
                std::to_string(lengthMs) + " ms in blocks of " + std::to_string(block);
            std::unique_ptr<RampRig> rig = MakeRig();
            if (!rig)
                GTEST_SKIP() << "no soundfont on this machine";
            rig->Fade(FadeStartMs, static_cast<std::uint32_t>(lengthMs));
            rig->Render(RampRig::FrameOf(FadeStartMs + lengthMs + 300.0), block);
            const std::int64_t start = RampRig::FrameOf(FadeStartMs);
            const int windows = lengthMs * 3 / 4 / 50;
            std::vector<double> levels;
            for (int w = -1; w < windows; ++w)
                levels.push_back(rig->WindowDb(start + std::int64_t{w} * WindowFrames));
            ASSERT_GT(levels.front(), -40.0) << name << ": the note sounds before the fade";
            for (std::size_t w = 1; w < levels.size(); ++w) {
                EXPECT_LE(levels[w], levels[w - 1] + 0.1) << name << ", window " << w;
                EXPECT_GE(levels[w], levels[w - 1] - 3.0) << name << ", window " << w;
            }
            const std::int64_t end = RampRig::FrameOf(FadeStartMs + lengthMs);
            EXPECT_EQ(rig->WindowDb(end), -200.0) << name << ": silent after its end";
            if (first.empty())
                first = levels;
            for (std::size_t w = 0; w < levels.size(); ++w)
                EXPECT_NEAR(levels[w], first[w], 0.05) << name << ", window " << w;
        }
    }
}

TEST_F(SynthFade, ALengthOfNoneTakesTheRampAwayFromItsTimeOn)
{
    std::unique_ptr<RampRig> rig = MakeRig();
    if (!rig)
        GTEST_SKIP() << "no soundfont on this machine";
    rig->Fade(FadeStartMs, 200);
    rig->Fade(FadeStartMs + 400.0, 0);
    rig->Render(RampRig::FrameOf(FadeStartMs + 600.0), 512);
    const double before = rig->WindowDb(RampRig::FrameOf(FadeStartMs) - WindowFrames);
    EXPECT_EQ(rig->WindowDb(RampRig::FrameOf(FadeStartMs + 300.0)), -200.0);
    EXPECT_NEAR(rig->WindowDb(RampRig::FrameOf(FadeStartMs + 450.0)), before, 0.5)
        << "full level again";
}

// Window by window, the rise is the fall run backwards, in any block size, and holds full level
// once it ends. Its first window, 60 dB and more down, is only checked for being near silence.
TEST_F(SynthFade, TheRiseIsTheFallHeardBackwards)
{
    constexpr int LengthMs = 1000;
    constexpr int Windows = LengthMs / 50;
    const std::int64_t start = RampRig::FrameOf(FadeStartMs);
    std::unique_ptr<RampRig> fall = MakeRig();
    if (!fall)
        GTEST_SKIP() << "no soundfont on this machine";
    fall->Fade(FadeStartMs, LengthMs);
    fall->Render(RampRig::FrameOf(FadeStartMs + LengthMs + 300.0), 512);
    const double full = fall->WindowDb(start - WindowFrames);
    for (const int block : {64, 4096}) {
        std::unique_ptr<RampRig> rise = MakeRig();
        rise->Fade(FadeStartMs, LengthMs, SynthEvent::Kind::FadeIn);
        rise->Render(RampRig::FrameOf(FadeStartMs + LengthMs + 300.0), block);
        EXPECT_LT(rise->WindowDb(start), full - 60.0) << "blocks of " << block;
        for (int w = 1; w < Windows; ++w)
            EXPECT_NEAR(rise->WindowDb(start + std::int64_t{w} * WindowFrames),
                        fall->WindowDb(start + std::int64_t{Windows - 1 - w} * WindowFrames), 0.5)
                << "blocks of " << block << ", window " << w;
        EXPECT_NEAR(rise->WindowDb(RampRig::FrameOf(FadeStartMs + LengthMs + 100.0)), full, 0.1)
            << "blocks of " << block << ": full level held after the rise";
    }
}

}  // namespace
