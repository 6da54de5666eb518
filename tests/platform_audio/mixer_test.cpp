#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/limiter.h"
#include "platform/audio/mixer.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace {
using AudioTest::OfflineRig;
constexpr int Block = OfflineRig::Block;

// Adds a fixed level, or a tone of that amplitude, to both channels.
class ToneSource : public Platform::AudioSource {
public:
    explicit ToneSource(float level, double hz = 0.0) : FLevel(level), FHz(hz) {}
    void Render(float* out, int frames, const BlockTiming& timing) override
    {
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(timing.FirstFrame + i) / Platform::AudioRate;
            const float v =
                FHz > 0.0 ? FLevel * static_cast<float>(std::sin(6.2831853 * FHz * t)) : FLevel;
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }

private:
    float FLevel;
    double FHz;
};

// Keeps the timing each block was placed with.
class TimingSource : public Platform::AudioSource {
public:
    void Render(float*, int, const BlockTiming& timing) override { Blocks.push_back(timing); }
    std::vector<BlockTiming> Blocks;
};

std::shared_ptr<const DeviceWave> LevelEffect(float level, int frames)
{
    auto wave = std::make_shared<DeviceWave>();
    wave->Samples.assign(2 * static_cast<std::size_t>(frames), level);
    return wave;
}

// Every test leaves the mixer's gains and sources as it found them.
class Mixer : public ::testing::Test {
protected:
    void TearDown() override
    {
        Platform::SetEffectGain(Platform::DefaultEffectGain);
        Platform::DetachAudioSource(&A);
        Platform::DetachAudioSource(&B);
    }
    ToneSource A{0.1f};
    ToneSource B{0.01f};
};

TEST_F(Mixer, TheEffectVoiceAndEachSourceTakeTheirOwnGain)
{
    struct Case {
        const char* Name;
        bool Set;  // false: as attached, at the defaults
        float Effect, GainA, GainB;
    } cases[] = {
        {"defaults", false, Platform::DefaultEffectGain, Platform::DefaultSourceGain,
         Platform::DefaultSourceGain},
        {"all at unity", true, 1.0f, 1.0f, 1.0f},
        {"effect muted", true, 0.0f, 1.0f, 1.0f},
        {"sources apart", true, 1.0f, 0.5f, 3.0f},
        {"one source muted", true, 0.25f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        OfflineRig rig;
        Platform::AttachAudioSource(&A);
        Platform::AttachAudioSource(&B);
        if (c.Set) {
            Platform::SetEffectGain(c.Effect);
            Platform::SetAudioSourceGain(&A, c.GainA);
            Platform::SetAudioSourceGain(&B, c.GainB);
        }
        rig.Render(Block);  // the first block may still glide to the gains set
        Platform::PlayEffect(LevelEffect(0.5f, 4 * Block));
        rig.Render(2 * Block);
        const float expected = 0.5f * c.Effect + 0.1f * c.GainA + 0.01f * c.GainB;
        EXPECT_NEAR(rig.Out[2 * (2 * Block)], expected, 1e-6f) << c.Name;
        EXPECT_NEAR(rig.Out[2 * (3 * Block - 1) + 1], expected, 1e-6f) << c.Name;
        Platform::DetachAudioSource(&A);
        Platform::DetachAudioSource(&B);
    }
    ToneSource unattached(0.1f);
    Platform::SetAudioSourceGain(&unattached, 2.0f);  // nothing to set: no effect, no failure
}

// A new gain glides over one block, so turning a source down never clicks.
TEST_F(Mixer, AChangedGainGlidesOverOneBlock)
{
    OfflineRig rig;
    Platform::SetEffectGain(1.0f);
    Platform::AttachAudioSource(&A, 1.0f);
    Platform::PlayEffect(LevelEffect(0.5f, 8 * Block));
    rig.Render(2 * Block);
    Platform::SetAudioSourceGain(&A, 3.0f);
    Platform::SetEffectGain(0.2f);
    rig.Render(2 * Block);
    const float before = 0.5f + 0.1f;
    const float after = 0.5f * 0.2f + 0.1f * 3.0f;
    EXPECT_NEAR(rig.Out[2 * (2 * Block - 1)], before, 1e-6f);
    EXPECT_NEAR(rig.Out[2 * (2 * Block)], before, 1e-6f) << "the glide starts where it was";
    for (int i = 2 * Block + 1; i < 3 * Block; ++i) {
        ASSERT_LT(rig.Out[2 * i], rig.Out[2 * (i - 1)]) << "frame " << i;
        ASSERT_GT(rig.Out[2 * i], after) << "frame " << i;
    }
    EXPECT_NEAR(rig.Out[2 * (3 * Block)], after, 1e-6f) << "and ends within the block";
}

// The mix ends in the limiter: a sum past full scale comes out below it with no flattened top,
// and a quiet mix is the plain sum.
TEST_F(Mixer, TheMixPassesThroughTheLimiter)
{
    ToneSource tone(0.8f, 440.0);
    struct Case {
        const char* Name;
        float Effect;
        bool Loud;
    } cases[] = {{"quiet", 0.1f, false}, {"loud", 0.9f, true}};
    for (const Case& c : cases) {
        OfflineRig rig;
        Platform::SetEffectGain(1.0f);
        Platform::AttachAudioSource(&tone, c.Loud ? 1.0f : 0.25f);
        Platform::PlayEffect(LevelEffect(c.Effect, 40 * Block));
        rig.Render(40 * Block);
        Platform::DetachAudioSource(&tone);
        float peak = 0.0f;
        int run = 1;
        int longest = 1;
        for (std::size_t i = 2 * Block; i < rig.Out.size(); i += 2) {
            peak = std::max(peak, std::fabs(rig.Out[i]));
            run = rig.Out[i] == rig.Out[i - 2] ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        if (c.Loud) {
            EXPECT_LT(peak, Limiter::Ceiling) << c.Name;
            EXPECT_GT(peak, Limiter::Knee) << c.Name << ": reduced, not silenced";
        } else {
            EXPECT_NEAR(peak, 0.1f + 0.2f, 1e-3f) << c.Name << ": the plain sum";
        }
        EXPECT_LE(longest, 2) << c.Name << ": no run held at one level";
    }
}
// A pull far later than the stream's place (the process was stopped) places the stream afresh
// at once; a late pull within the jitter of a device thread moves the place by a 64th only.
TEST_F(Mixer, AStallPlacesTheStreamAfreshAndJitterDoesNot)
{
    const struct Case {
        const char* Name;
        std::int64_t StallNs;
        bool Afresh;
    } cases[] = {
        {"a late pull", AudioTest::MsToNs(20), false},
        {"a slip just within", Platform::AudioStallNs - AudioTest::MsToNs(10), false},
        {"a stall just past", Platform::AudioStallNs + AudioTest::MsToNs(10), true},
        {"a 3 s stall", AudioTest::MsToNs(3000), true},
    };
    for (const Case& c : cases) {
        OfflineRig rig;
        TimingSource timing;
        Platform::AttachAudioSource(&timing);
        rig.Render(20 * Block);
        rig.Stall(c.StallNs);
        rig.Render(2 * Block);
        Platform::DetachAudioSource(&timing);
        const BlockTiming& after = timing.Blocks.at(20);
        const std::int64_t steady = OfflineRig::StartNs + AudioTest::FramesToNs(after.FirstFrame);
        const std::int64_t moved = after.FirstTimeNs - steady;
        if (c.Afresh)
            EXPECT_NEAR(moved, c.StallNs, 1000) << c.Name;
        else
            EXPECT_NEAR(moved, c.StallNs / 64, 1000) << c.Name;
        const std::int64_t step = timing.Blocks.at(21).FirstTimeNs - after.FirstTimeNs;
        EXPECT_NEAR(step, AudioTest::FramesToNs(Block) + (c.Afresh ? 0 : (c.StallNs - moved) / 64),
                    1000)
            << c.Name << ": the next block follows on";
    }
}
}  // namespace
