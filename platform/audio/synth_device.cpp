// The default device of the MIDI port: a synthesizer of its own, rendered as a source of the audio
// output while the port is open.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/audio/synth_device.h"

#include "platform/audio/limiter.h"
#include "platform/audio/synth_engine.h"

namespace Platform {

namespace {

class SoundFontList {
public:
    // Null when no candidate loads; problem then says why, and is kept for SynthProblem.
    std::unique_ptr<SynthEngine> Load(SynthSettings settings, std::string& problem)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FCandidates.empty())
            FCandidates = DefaultSoundFonts();
        std::vector<std::string> broken;
        for (const std::string& path : FCandidates) {
            if (access(path.c_str(), R_OK) != 0)
                continue;
            settings.SoundFont = path;
            if (std::unique_ptr<SynthEngine> engine = SynthEngine::Create(settings)) {
                FProblem.clear();
                problem.clear();
                return engine;
            }
            broken.push_back(path);
        }
        problem = !broken.empty() ? "cannot load soundfont: " + Joined(broken)
                                  : "no soundfont found (tried " + Joined(FCandidates) + ")";
        FProblem = problem;
        return nullptr;
    }

    void Set(std::vector<std::string> paths)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FCandidates = paths.empty() ? DefaultSoundFonts() : std::move(paths);
        FProblem.clear();
    }

    std::vector<std::string> Candidates()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FCandidates.empty() ? DefaultSoundFonts() : FCandidates;
    }

    std::string Problem()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FProblem;
    }

private:
    static std::string Joined(const std::vector<std::string>& paths)
    {
        std::string out;
        for (const std::string& path : paths)
            out += (out.empty() ? "" : ", ") + path;
        return out;
    }

    std::mutex FLock;
    std::vector<std::string> FCandidates;
    std::string FProblem;  // of the last load; empty once one succeeds
};

SoundFontList& SoundFonts()
{
    static SoundFontList list;
    return list;
}

// What both kinds of synthesizer port share: messages become events for the engine, dated on
// the port's clock.
class SynthPortDevice : public MidiOutDevice {
public:
    explicit SynthPortDevice(SynthSettings settings) : FSettings(std::move(settings)) {}

    std::string OpenProblem() const override { return FProblem; }

    void ShortMsg(DWORD msg) override { Send({NowNs(), SynthEvent::Kind::Short, msg, {}}); }

    MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) override
    {
        return LongMsgAt(data, size, NowNs());
    }

    void Reset() override { Send({NowNs(), SynthEvent::Kind::Reset, 0, {}}); }

    // A message due in the past keeps its place in time; one stamped ahead of now would jump
    // the queue of what is already sent, so it counts as sent now.
    void ShortMsgAt(DWORD msg, std::int64_t dueNs) override
    {
        Send({std::min(dueNs, NowNs()), SynthEvent::Kind::Short, msg, {}});
    }

    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override
    {
        if (!data)
            return MMSYSERR_INVALPARAM;
        Send({std::min(dueNs, NowNs()), SynthEvent::Kind::Long, 0,
              std::vector<std::uint8_t>(data, data + size)});
        return MMSYSERR_NOERROR;
    }

    // Dated as messages are, so the ramp lines up with the notes it fades.
    void FadeAt(std::int64_t startNs, DWORD lengthMs) override
    {
        Send({std::min(startNs, NowNs()), SynthEvent::Kind::Fade, lengthMs, {}});
    }

    void FadeInAt(std::int64_t startNs, DWORD lengthMs) override
    {
        Send({std::min(startNs, NowNs()), SynthEvent::Kind::FadeIn, lengthMs, {}});
    }

protected:
    bool Load()
    {
        if (!FEngine)
            FEngine = LoadSynthEngine(FSettings, &FProblem);
        return FEngine != nullptr;
    }
    // The two levels of the word as one gain: the synthesizer's output is one source.
    static float Gain(DWORD volume)
    {
        const float left = static_cast<float>(volume & 0xFFFF) / 65535.0f;
        const float right = static_cast<float>(volume >> 16) / 65535.0f;
        return (left + right) / 2.0f;
    }
    virtual bool Accepting() const = 0;

    SynthSettings FSettings;
    std::unique_ptr<SynthEngine> FEngine;
    std::string FProblem;  // why the last Open found no soundfont

private:
    // Without anything rendering the queue, the message is dropped, as silence.
    void Send(SynthEvent event)
    {
        if (FEngine && Accepting())
            FEngine->Post(std::move(event));
    }
};

// A synthesizer mixed into the audio output while the port is open.
class SynthMidiDevice : public SynthPortDevice {
public:
    explicit SynthMidiDevice(SynthSettings settings) : SynthPortDevice(std::move(settings))
    {
        AudioLatencyNs();  // the mixer outlives the device
    }
    ~SynthMidiDevice() override { Close(); }

    bool Open() override
    {
        if (FEngine)
            return true;
        if (!Load())
            return false;
        FRendering = EnsureAudioOutput();
        if (FRendering)
            AttachAudioSource(FEngine.get(), DefaultSourceGain * FGain);
        return true;
    }

    void Close() override
    {
        if (!FEngine)
            return;
        if (FRendering)
            DetachAudioSource(FEngine.get());
        FEngine.reset();
    }

    void SetVolume(DWORD volume) override
    {
        FGain = Gain(volume);
        if (FEngine && FRendering)
            SetAudioSourceGain(FEngine.get(), DefaultSourceGain * FGain);
    }

private:
    bool Accepting() const override { return FRendering; }

    bool FRendering = false;
    float FGain = 1.0f;
};

// A synthesizer nobody mixes: the program pulls its frames (Render), and its clock is the
// frames pulled so far. It renders as the mixer would a lone source: the source's gain, then
// the limiter.
class HostedSynthDevice : public SynthPortDevice {
public:
    explicit HostedSynthDevice(SynthSettings settings)
        : SynthPortDevice(std::move(settings)), FLimiter(FSettings.SampleRate)
    {}

    bool Open() override { return Load(); }
    void Close() override { FEngine.reset(); }
    void SetVolume(DWORD volume) override { FGain.store(Gain(volume)); }

    bool Render(float* out, int frames) override
    {
        std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * AudioChannels, 0.0f);
        const std::int64_t first = FFrames.load(std::memory_order_relaxed);
        const int rate = FSettings.SampleRate;
        FEngine->Render(out, frames, BlockTiming{first, FramesToNs(first), 0, rate});
        const float gain = DefaultSourceGain * FGain.load(std::memory_order_relaxed);
        for (float* sample = out; sample < out + std::ptrdiff_t{frames} * AudioChannels; ++sample)
            *sample *= gain;
        FLimiter.Run(out, frames);
        FFrames.store(first + frames, std::memory_order_release);
        return true;
    }

    std::int64_t NowNs() const override
    {
        return FramesToNs(FFrames.load(std::memory_order_acquire));
    }

private:
    bool Accepting() const override { return true; }
    std::int64_t FramesToNs(std::int64_t frames) const
    {
        const std::int64_t rate = FSettings.SampleRate;
        return frames / rate * NsPerSecond + frames % rate * NsPerSecond / rate;
    }
    static constexpr std::int64_t NsPerSecond = 1000000000;

    Limiter FLimiter;
    std::atomic<float> FGain{1.0f};
    std::atomic<std::int64_t> FFrames{0};  // pulled so far: the port's clock
};
}  // namespace

std::vector<std::string> DefaultSoundFonts()
{
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/etc/alternatives/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
    };
}

void SetSoundFontCandidates(std::vector<std::string> paths)
{
    SoundFonts().Set(std::move(paths));
}

std::unique_ptr<SynthEngine> LoadSynthEngine(std::string* problem)
{
    return LoadSynthEngine(SynthSettings{}, problem);
}

std::unique_ptr<SynthEngine> LoadSynthEngine(const SynthSettings& settings, std::string* problem)
{
    std::string why;
    std::unique_ptr<SynthEngine> engine = settings.SoundFont.empty() && !settings.SoundFontData
                                              ? SoundFonts().Load(settings, why)
                                              : SynthEngine::Create(settings, &why);
    if (problem)
        *problem = why;
    return engine;
}

std::vector<std::string> SoundFontCandidates()
{
    return SoundFonts().Candidates();
}

std::string SynthProblem()
{
    return SoundFonts().Problem();
}

std::unique_ptr<MidiOutDevice> MakeSynthMidiDevice(const SynthSettings& settings, bool hosted)
{
    if (hosted)
        return std::make_unique<HostedSynthDevice>(settings);
    return std::make_unique<SynthMidiDevice>(settings);
}

}  // namespace Platform
