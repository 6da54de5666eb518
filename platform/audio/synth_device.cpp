// The default device of the MIDI port: a synthesizer of its own, rendered as a source of the audio
// output while the port is open.
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/audio/synth_device.h"

#include "platform/audio/synth_engine.h"

namespace Platform {

namespace {

class SoundFontList {
public:
    // Null when no candidate loads; problem then says why, and is kept for SynthProblem.
    std::unique_ptr<SynthEngine> Load(std::string& problem)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FCandidates.empty())
            FCandidates = DefaultSoundFonts();
        std::vector<std::string> broken;
        for (const std::string& path : FCandidates) {
            if (access(path.c_str(), R_OK) != 0)
                continue;
            if (std::unique_ptr<SynthEngine> engine = SynthEngine::Create(path)) {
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

class SynthMidiDevice : public MidiOutDevice {
public:
    SynthMidiDevice() { AudioLatencyNs(); }  // the mixer outlives the device
    ~SynthMidiDevice() override { Close(); }

    bool Open() override
    {
        if (FEngine)
            return true;
        FEngine = SoundFonts().Load(FProblem);
        if (!FEngine)
            return false;
        FRendering = EnsureAudioOutput();
        if (FRendering)
            AttachAudioSource(FEngine.get(), DefaultSourceGain * FGain);
        return true;
    }

    std::string OpenProblem() const override { return FProblem; }

    void Close() override
    {
        if (!FEngine)
            return;
        if (FRendering)
            DetachAudioSource(FEngine.get());
        FEngine.reset();
    }

    void ShortMsg(DWORD msg) override { Send({AudioNowNs(), SynthEvent::Kind::Short, msg, {}}); }

    MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) override
    {
        return LongMsgAt(data, size, AudioNowNs());
    }

    void Reset() override { Send({AudioNowNs(), SynthEvent::Kind::Reset, 0, {}}); }

    // A message due in the past keeps its place in time; one stamped ahead of now would jump
    // the queue of what is already sent, so it counts as sent now.
    void ShortMsgAt(DWORD msg, std::int64_t dueNs) override
    {
        Send({std::min(dueNs, AudioNowNs()), SynthEvent::Kind::Short, msg, {}});
    }

    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override
    {
        if (!data)
            return MMSYSERR_INVALPARAM;
        Send({std::min(dueNs, AudioNowNs()), SynthEvent::Kind::Long, 0,
              std::vector<std::uint8_t>(data, data + size)});
        return MMSYSERR_NOERROR;
    }

    // Dated as messages are, so the ramp lines up with the notes it fades.
    void FadeAt(std::int64_t startNs, DWORD lengthMs) override
    {
        Send({std::min(startNs, AudioNowNs()), SynthEvent::Kind::Fade, lengthMs, {}});
    }

    void FadeInAt(std::int64_t startNs, DWORD lengthMs) override
    {
        Send({std::min(startNs, AudioNowNs()), SynthEvent::Kind::FadeIn, lengthMs, {}});
    }

    // The two levels of the word as one gain: the synthesizer's output is mixed as one source.
    void SetVolume(DWORD volume) override
    {
        const float left = static_cast<float>(volume & 0xFFFF) / 65535.0f;
        const float right = static_cast<float>(volume >> 16) / 65535.0f;
        FGain = (left + right) / 2.0f;
        if (FEngine && FRendering)
            SetAudioSourceGain(FEngine.get(), DefaultSourceGain * FGain);
    }

private:
    // Without an output nothing renders the queue: the message is dropped, as silence.
    void Send(SynthEvent event)
    {
        if (FEngine && FRendering)
            FEngine->Post(std::move(event));
    }

    std::unique_ptr<SynthEngine> FEngine;
    std::string FProblem;  // why the last Open found no soundfont
    bool FRendering = false;
    float FGain = 1.0f;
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
    std::string why;
    std::unique_ptr<SynthEngine> engine = SoundFonts().Load(why);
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

std::unique_ptr<MidiOutDevice> MakeSynthMidiDevice()
{
    return std::make_unique<SynthMidiDevice>();
}

}  // namespace Platform
