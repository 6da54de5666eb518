// A source at a rate other than the stream's, through the mixer: its pitch, its continuity across
// blocks of any size, its timing against a source at the stream's rate, and its buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/audio/mixer.h"
#include "tests/platform_audio/audio_rig.h"

using namespace Platform;

namespace {
std::atomic<long> gAllocations{0};
thread_local bool gCounting = false;
}  // namespace

// Counts this thread's allocations while a test asks; nothrow ones (temporary buffers) too.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations += gCounting ? 1 : 0;
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = ::operator new(size, std::nothrow))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double ToneHz = 1000.0;
constexpr float Amplitude = 0.25f;  // well under the limiter's knee: the mix is the plain sum

// A tone at a rate of its own, its phase taken from the frames it is told it renders; it notes
// any pull that does not follow on from the last.
class SineSource : public AudioSource {
public:
    explicit SineSource(int rate, double hz = ToneHz) : FRate(rate), FHz(hz) {}
    int Rate() const override { return FRate; }
    void Render(float* out, int frames, const BlockTiming& timing) override
    {
        if (timing.FirstFrame != Pulled || timing.Rate != FRate)
            ++Gaps;
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(timing.FirstFrame + i) / FRate;
            const auto v = static_cast<float>(Amplitude * std::sin(2.0 * Pi * FHz * t));
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
        Pulled = timing.FirstFrame + frames;
    }
    std::int64_t Pulled = 0;
    int Gaps = 0;

private:
    int FRate;
    double FHz;
};

// One frame at full amplitude, at the frame the block's timing gives for a stamped time.
class ImpulseSource : public AudioSource {
public:
    ImpulseSource(int rate, std::int64_t stampNs) : FRate(rate), FStampNs(stampNs) {}
    int Rate() const override { return FRate; }
    void Render(float* out, int frames, const BlockTiming& timing) override
    {
        const std::int64_t at = timing.FrameAt(FStampNs) - timing.FirstFrame;
        if (at >= 0 && at < frames) {
            out[2 * at] += Amplitude;
            out[2 * at + 1] += Amplitude;
        }
    }

private:
    int FRate;
    std::int64_t FStampNs;
};

// Pulls the mix in blocks of the given sizes, in turn, the clock where a steady device has it.
class BlockRig {
public:
    static constexpr std::int64_t StartNs = 1000000000;
    BlockRig()
    {
        FClock.Set(StartNs);
        SetAudioClock(&FClock);
        SetAudioOutput(&FOutput);
    }
    ~BlockRig()
    {
        SetAudioOutput(nullptr);
        SetAudioClock(nullptr);
    }
    void Render(std::int64_t frames, const std::vector<int>& sizes)
    {
        std::vector<float> block;
        for (std::size_t b = 0; Frames() < frames; ++b) {
            const int n = sizes[b % sizes.size()];
            block.assign(2 * static_cast<std::size_t>(n), 0.0f);
            FClock.Set(StartNs + AudioTest::FramesToNs(Frames()));
            MixAudio(block.data(), n);
            Out.insert(Out.end(), block.begin(), block.end());
        }
    }
    // The output is installed again: the stream starts afresh from the present time.
    void Restart() { SetAudioOutput(&FOutput); }
    std::int64_t Frames() const { return static_cast<std::int64_t>(Out.size()) / 2; }
    std::vector<float> Out;

private:
    AudioTest::FakeClock FClock;
    OfflineAudioOutput FOutput;
};

// The tone's frequency from its rising zero crossings over [from, end), found between frames.
double MeasuredHz(const std::vector<float>& out, std::size_t from)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < out.size() / 2; ++i) {
        const float a = out[2 * (i - 1)];
        const float b = out[2 * i];
        if (a < 0.0f && b >= 0.0f) {
            last = static_cast<double>(i - 1) + a / (a - b);
            first = first < 0.0 ? last : first;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * AudioRate / (last - first) : 0.0;
}

// The amplitude of the left channel's component at hz over [from, from + frames), by Goertzel.
double AmplitudeAt(const std::vector<float>& out, std::size_t from, std::size_t frames, double hz)
{
    const double w = 2.0 * Pi * hz / AudioRate;
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t i = from; i < from + frames; ++i) {
        const double s0 = out[2 * i] + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames);
}

double Db(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-12) / Amplitude);
}

struct RateCase {
    int Rate;
    std::vector<int> Blocks;
};
const RateCase RateCases[] = {
    {48000, {1024}},         {22050, {1024}},
    {96000, {1024}},         {48000, {333, 17, 1000, 1, 4096}},
    {22050, {511, 2, 1023}}, {96000, {7, 1531, 64}},
    {32000, {441, 100}},
};

std::string Name(const RateCase& c)
{
    std::string blocks;
    for (int b : c.Blocks)
        blocks += " " + std::to_string(b);
    return std::to_string(c.Rate) + " Hz in blocks of" + blocks;
}

class Resampled : public ::testing::Test {
protected:
    void TearDown() override { gCounting = false; }
};

// The tone keeps its pitch and level, with no step between samples beyond its own slope, and
// the source is pulled frame after frame, never far ahead of the stream.
TEST_F(Resampled, AToneKeepsItsPitchAndRunsOnAcrossBlocks)
{
    const double slope = Amplitude * 2.0 * Pi * ToneHz / AudioRate;
    for (const RateCase& c : RateCases) {
        SCOPED_TRACE(Name(c));
        BlockRig rig;
        SineSource tone(c.Rate);
        AttachAudioSource(&tone, 1.0f);
        rig.Render(AudioRate, c.Blocks);
        DetachAudioSource(&tone);
        EXPECT_NEAR(MeasuredHz(rig.Out, 0), ToneHz, ToneHz * 0.0005);
        EXPECT_EQ(tone.Gaps, 0) << "every pull follows on from the last, at the source's rate";
        const double due = static_cast<double>(rig.Frames()) * c.Rate / AudioRate;
        EXPECT_LT(std::fabs(static_cast<double>(tone.Pulled) - due), 0.002 * c.Rate)
            << "pulled within 2 ms of the stream";
        float jump = 0.0f;
        float peak = 0.0f;
        for (std::int64_t i = AudioRate / 100; i < rig.Frames(); ++i) {
            jump = std::max(jump, std::fabs(rig.Out[2 * i] - rig.Out[2 * (i - 1)]));
            peak = std::max(peak, std::fabs(rig.Out[2 * i + 1]));
        }
        EXPECT_LT(jump, slope * 1.01) << "no click";
        EXPECT_NEAR(peak, Amplitude, Amplitude * 0.01);
    }
}

// What the stream can carry passes at its level; what it cannot is filtered out instead of folding
// back as a tone of another pitch, and a lower rate leaves no image above its own band.
TEST_F(Resampled, PassesItsBandAndFoldsNothingBack)
{
    const struct {
        int Rate;
        double Hz;
        double Heard;  // the component at the stream's rate: the tone, or its image or fold
        bool Passed;
    } cases[] = {
        {48000, 16000.0, 16000.0, true},          {48000, 23500.0, AudioRate - 23500.0, false},
        {96000, 18000.0, 18000.0, true},          {96000, 30000.0, AudioRate - 30000.0, false},
        {96000, 40000.0, 44100 - 40000.0, false}, {22050, 8000.0, 8000.0, true},
        {22050, 8000.0, 22050.0 - 8000.0, false}, {32000, 14000.0, 14000.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz source, a " + std::to_string(c.Hz) +
                     " Hz tone, heard at " + std::to_string(c.Heard) + " Hz");
        BlockRig rig;
        SineSource tone(c.Rate, c.Hz);
        AttachAudioSource(&tone, 1.0f);
        rig.Render(AudioRate + AudioRate / 10, {AudioBlockFrames});
        DetachAudioSource(&tone);
        const double db = Db(AmplitudeAt(rig.Out, AudioRate / 10, AudioRate, c.Heard));
        if (c.Passed)
            EXPECT_NEAR(db, 0.0, 0.1);
        else
            EXPECT_LT(db, -60.0);
    }
}

// A message's time maps to the same stream frame whatever the source's rate, with odd blocks
// too, and after the stream was started afresh under an attached source.
TEST_F(Resampled, AStampedTimeSoundsWhereItWouldAtTheStreamRate)
{
    const std::int64_t stampNs = BlockRig::StartNs + AudioTest::MsToNs(137.3);
    const auto loudest = [&](int rate, const std::vector<int>& blocks, bool restart) {
        BlockRig rig;
        ImpulseSource impulse(rate, stampNs);
        AttachAudioSource(&impulse, 1.0f);
        rig.Render(AudioRate / 20, blocks);
        if (restart)
            rig.Restart();
        rig.Render(AudioRate / 4, blocks);
        DetachAudioSource(&impulse);
        std::int64_t best = 0;
        for (std::int64_t i = 0; i < rig.Frames(); ++i)
            best = std::fabs(rig.Out[2 * i]) > std::fabs(rig.Out[2 * best]) ? i : best;
        return best;
    };
    for (const bool restart : {false, true}) {
        const std::int64_t reference = loudest(AudioRate, {1024}, restart);
        ASSERT_GT(reference, AudioRate / 20);
        for (const RateCase& c : RateCases) {
            SCOPED_TRACE(Name(c) + (restart ? ", restarted" : ""));
            EXPECT_LE(std::llabs(loudest(c.Rate, c.Blocks, restart) - reference), 1);
        }
    }
}

// After the first blocks, mixing a resampled source takes no memory from the heap.
TEST_F(Resampled, SteadyBlocksAllocateNothing)
{
    for (const int rate : {48000, 22050, 96000}) {
        SCOPED_TRACE(rate);
        BlockRig rig;
        SineSource tone(rate);
        AttachAudioSource(&tone, 1.0f);
        std::vector<float> block(2 * AudioBlockFrames);
        for (int i = 0; i < 4; ++i)
            MixAudio(block.data(), AudioBlockFrames);
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 50; ++i)
            MixAudio(block.data(), AudioBlockFrames);
        gCounting = false;
        DetachAudioSource(&tone);
        EXPECT_EQ(gAllocations.load(), 0);
    }
}

// A rate no resampler is made for leaves the source silent instead of sizing a filter after it.
TEST_F(Resampled, ARateOutOfRangeIsSilent)
{
    for (const int rate : {0, -44100, MinSourceRate - 1, MaxSourceRate + 1}) {
        SCOPED_TRACE(rate);
        BlockRig rig;
        SineSource tone(rate);
        AttachAudioSource(&tone, 1.0f);
        rig.Render(4 * AudioBlockFrames, {AudioBlockFrames});
        DetachAudioSource(&tone);
        EXPECT_EQ(tone.Pulled, 0);
        float peak = 0.0f;
        for (float v : rig.Out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_EQ(peak, 0.0f);
    }
}
}  // namespace
