/*
 * Mixes the process's single audio stream: one effect voice and any attached sources are summed
 * into each block, which then passes through the limiter. A hidden singleton Mixer guards three
 * kinds of state with separate locks: the output being started or stopped, the handover of a
 * pending wave to the pulling thread, and the list of sources. The free functions at the end only
 * forward to it. Mix runs on the output's pulling thread: it clears the block, places it in time,
 * adds the effect voice and then each source, limits the sum and advances the frame count. Ensure
 * starts an output once per Install, and each start or install resets frame count, clock base,
 * limiter and gain glides.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/audio/limiter.h"
#include "platform/audio/sdl_output.h"

namespace Platform {

namespace {
using Platform::AudioSource;
using Platform::DeviceWave;

constexpr std::int64_t NsPerSecond = 1000000000;
constexpr std::int64_t LatencyMarginNs = 1500000;  // scheduling jitter of the device thread
// a cut-off effect ramps down instead of clicking
constexpr int CutFadeFrames = 64;

// Stream frames to nanoseconds without overflowing on long runs.
std::int64_t FramesToNs(std::int64_t frames)
{
    // Whole seconds and the remainder are converted apart so the product stays small; 3.5 s,
    // 154350 frames, gives 3 * 1e9 + 22050 * 1e9 / 44100 = 3500000000.
    return frames / Platform::AudioRate * NsPerSecond +
           frames % Platform::AudioRate * NsPerSecond / Platform::AudioRate;
}

// The gain at frame i of a glide from gain0 to gain1 over frames.
float RampGain(float gain0, float gain1, int i, int frames)
{
    // At i = 0 this is gain0, and the last frame stops one step short of gain1, which the next
    // block starts from; from 0.35 to 0 over 64 frames, frame 32 gets 0.175.
    return gain0 + (gain1 - gain0) * static_cast<float>(i) / static_cast<float>(frames);
}

struct Voice {
    std::shared_ptr<const DeviceWave> Wave;
    std::size_t Position = 0;

    // Adds up to frames of the wave, scaled from gain0 towards gain1; false once it has ended.
    bool Mix(float* out, int frames, float gain0, float gain1)
    {
        if (!Wave)
            return false;
        // Clamping Position keeps a position past the end at 0 frames left instead of wrapping the
        // unsigned subtraction.
        const std::size_t left = Wave->Frames() - std::min(Position, Wave->Frames());
        const int n =
            static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(frames)));
        const float* src = Wave->Samples.data() + Position * Platform::AudioChannels;
        for (int i = 0; i < n; ++i) {
            // The glide spans the requested frames, not n, so a wave ending mid-block stops
            // partway through its glide.
            const float g = RampGain(gain0, gain1, i, frames);
            out[2 * i] += src[2 * i] * g;
            out[2 * i + 1] += src[2 * i + 1] * g;
        }
        Position += static_cast<std::size_t>(n);
        // A wave ending exactly on a block boundary still returns true; the next call adds nothing
        // and returns false.
        return n == frames;
    }
};

struct Attached {
    AudioSource* Source;
    float Gain;
    float Applied;  // reached by the last block

    // Renders the source into scratch and adds it into out at its gain.
    void Mix(float* out, int frames, std::vector<float>& scratch,
             const Platform::BlockTiming& timing)
    {
        // Zero-filled first because Render adds into its buffer.
        scratch.assign(static_cast<std::size_t>(frames) * Platform::AudioChannels, 0.0f);
        Source->Render(scratch.data(), frames, timing);
        for (int i = 0; i < frames; ++i) {
            const float g = RampGain(Applied, Gain, i, frames);
            out[2 * i] += scratch[2 * i] * g;
            out[2 * i + 1] += scratch[2 * i + 1] * g;
        }
        // The next block glides from here, so a gain change is spread over one block only.
        Applied = Gain;
    }
};

class Mixer {
public:
    ~Mixer() { StopOutput(); }

    void Install(Platform::AudioOutput* output)
    {
        std::lock_guard<std::mutex> lock(FOutputLock);
        // Stopping first means the old output no longer pulls while the stream state is reset.
        StopRunning();
        ResetStream();
        FInstalled = output;
        // Clearing FTried lets the next Ensure start the new output; a null output falls back to
        // the SDL device there.
        FTried = false;
    }

    bool Ensure()
    {
        std::lock_guard<std::mutex> lock(FOutputLock);
        // A failed start is not retried until Install is called again.
        if (FTried)
            return FRunning != nullptr;
        FTried = true;
        Platform::AudioOutput* output = FInstalled ? FInstalled : &Platform::SdlAudioOutput();
        ResetStream();
        int block = Platform::AudioBlockFrames;
        if (!output->Start(block))
            return false;
        // One block plus the margin; 1024 frames gives 23219954 + 1500000 = 24719954 ns. The max
        // keeps a zero block from yielding a latency of only the margin.
        FLatencyNs.store(FramesToNs(std::max(block, 1)) + LatencyMarginNs);
        FRunning = output;
        return true;
    }

    void StopOutput()
    {
        std::lock_guard<std::mutex> lock(FOutputLock);
        StopRunning();
    }

    void Play(std::shared_ptr<const DeviceWave> wave)
    {
        std::lock_guard<std::mutex> lock(FVoiceLock);
        // Only the latest wave before the next block is played; a null wave silences the voice
        // after the cut fade.
        FPending = std::move(wave);
        FHasPending = true;
    }

    void SetEffectGain(float gain) { FEffectGain.store(gain); }

    void Attach(AudioSource* source, float gain)
    {
        std::lock_guard<std::mutex> lock(FSourceLock);
        // A source already attached keeps its gain; use SetSourceGain to change it.
        if (!Find(source))
            FSources.push_back({source, gain, gain});
    }

    void Detach(AudioSource* source)
    {
        std::lock_guard<std::mutex> lock(FSourceLock);
        std::erase_if(FSources, [source](const Attached& a) { return a.Source == source; });
    }

    void SetSourceGain(AudioSource* source, float gain)
    {
        std::lock_guard<std::mutex> lock(FSourceLock);
        if (Attached* a = Find(source))
            a->Gain = gain;
    }

    std::int64_t LatencyNs() const { return FLatencyNs.load(); }

    void Mix(float* out, int frames)
    {
        std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * Platform::AudioChannels, 0.0f);
        // Timing is taken from FFrame before this block advances it.
        const Platform::BlockTiming timing = PlaceBlock();
        MixEffect(out, frames);
        {
            std::lock_guard<std::mutex> lock(FSourceLock);
            for (Attached& a : FSources)
                a.Mix(out, frames, FScratch, timing);
        }
        FLimiter.Run(out, frames);
        FFrame += frames;
    }

private:
    void StopRunning()
    {
        if (FRunning)
            FRunning->Stop();
        FRunning = nullptr;
    }

    Attached* Find(AudioSource* source)
    {
        auto it = std::find_if(FSources.begin(), FSources.end(),
                               [source](const Attached& a) { return a.Source == source; });
        return it == FSources.end() ? nullptr : &*it;
    }

    void ResetStream()
    {
        FFrame = 0;
        FBaseSet = false;
        FLimiter.Reset();
        // a new stream starts at the gains set, without gliding from the last one's
        FEffectApplied = FEffectGain.load();
        {
            std::lock_guard<std::mutex> lock(FSourceLock);
            for (Attached& a : FSources)
                a.Applied = a.Gain;
        }
        std::lock_guard<std::mutex> lock(FVoiceLock);
        FVoice = {};
        FPending.reset();
        FHasPending = false;
    }

    // The device pulls a block some fixed time before it sounds; the earliest pull seen says
    // best where the stream stands, later ones are only late. The base creeps up slowly so a
    // device clock that runs a little slow is still followed; after a stall it jumps.
    Platform::BlockTiming PlaceBlock()
    {
        const std::int64_t now = Platform::AudioNowNs();
        const std::int64_t estimate = now - FramesToNs(FFrame);
        // The base is reset on the first block, when a pull arrives earlier than any so far, or
        // when it arrives more than AudioStallNs late.
        if (!FBaseSet || estimate < FBase || estimate - FBase > Platform::AudioStallNs) {
            FBase = estimate;
            FBaseSet = true;
        } else {
            // Creeps a sixty-fourth of the gap per block; an estimate 6400 ns above the base
            // raises it by 100.
            FBase += (estimate - FBase) / 64;
        }
        return {FFrame, FBase + FramesToNs(FFrame), FLatencyNs.load()};
    }

    void MixEffect(float* out, int frames)
    {
        // Empty unless a wave was swapped in, so its Mix adds nothing and returns false.
        Voice cut;
        {
            std::lock_guard<std::mutex> lock(FVoiceLock);
            if (FHasPending) {
                cut = std::move(FVoice);
                FVoice = Voice{std::move(FPending), 0};
                FHasPending = false;
            }
        }
        const float gain = FEffectGain.load();
        // The old wave fades out from the last applied gain over at most 64 frames, and the rest
        // of it is dropped.
        cut.Mix(out, std::min(frames, CutFadeFrames), FEffectApplied, 0.0f);
        // A voice that runs out is cleared so later blocks skip it.
        if (!FVoice.Mix(out, frames, FEffectApplied, gain))
            FVoice = {};
        FEffectApplied = gain;
    }

    std::mutex FOutputLock;
    Platform::AudioOutput* FInstalled = nullptr;
    Platform::AudioOutput* FRunning = nullptr;
    bool FTried = false;
    std::atomic<std::int64_t> FLatencyNs{0};

    std::mutex FVoiceLock;
    std::shared_ptr<const DeviceWave> FPending;
    bool FHasPending = false;
    std::atomic<float> FEffectGain{Platform::DefaultEffectGain};
    // the device thread's own
    Voice FVoice;
    float FEffectApplied = Platform::DefaultEffectGain;

    std::mutex FSourceLock;
    std::vector<Attached> FSources;
    std::vector<float> FScratch;  // under FSourceLock
    Platform::Limiter FLimiter;

    std::int64_t FFrame = 0;
    std::int64_t FBase = 0;
    bool FBaseSet = false;
};

Mixer& TheMixer()
{
    // Built on first use and destroyed at exit, when its destructor stops the output.
    static Mixer mixer;
    return mixer;
}
}  // namespace

bool OfflineAudioOutput::Start(int& blockFrames)
{
    // Reports the block size it was given and always succeeds, so Ensure treats it as running.
    blockFrames = FBlockFrames;
    return true;
}

void SetAudioOutput(AudioOutput* output)
{
    TheMixer().Install(output);
}
bool EnsureAudioOutput()
{
    return TheMixer().Ensure();
}
void MixAudio(float* out, int frames)
{
    TheMixer().Mix(out, frames);
}
void PlayEffect(std::shared_ptr<const DeviceWave> wave)
{
    TheMixer().Play(std::move(wave));
}
void SetEffectGain(float gain)
{
    TheMixer().SetEffectGain(gain);
}
void AttachAudioSource(AudioSource* source, float gain)
{
    TheMixer().Attach(source, gain);
}
void SetAudioSourceGain(AudioSource* source, float gain)
{
    TheMixer().SetSourceGain(source, gain);
}
void DetachAudioSource(AudioSource* source)
{
    TheMixer().Detach(source);
}
std::int64_t AudioLatencyNs()
{
    return TheMixer().LatencyNs();
}

std::int64_t BlockTiming::FrameAt(std::int64_t ns, int scale) const
{
    // The stamp plus latency, measured from the block's first frame; half a second past
    // FirstTimeNs at 44100 Hz and scale 1, with FirstFrame 1000, gives 1000 + 22050 = 23050.
    const double delta = static_cast<double>(ns + LatencyNs - FirstTimeNs);
    return FirstFrame * scale + std::llround(delta * Rate * scale / NsPerSecond);
}

}  // namespace Platform
