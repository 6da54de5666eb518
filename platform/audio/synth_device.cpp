// The default device of the MIDI port: the embedded synthesizer. All ports share one engine, so
// the soundfont is read once per process; an engine is rendered while a port is open on it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/audio/synth_device.h"

#include "platform/audio/synth_engine.h"

namespace Platform {

namespace {
using Platform::SynthEngine;
using Platform::SynthEvent;

class EngineHolder {
public:
    EngineHolder() { Platform::AudioLatencyNs(); }  // the mixer outlives the holder
    ~EngineHolder()
    {
        if (FOpened > 0)
            Platform::DetachAudioSource(FEngine.get());
    }

    // The engine to send to, or null when no soundfont could be loaded.
    SynthEngine* Open(bool& rendering)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FEngine)
            Load();
        if (!FEngine)
            return nullptr;
        if (FOpened++ == 0) {
            FEngine->Restart();
            FRendering = Platform::EnsureAudioOutput();
            if (FRendering)
                Platform::AttachAudioSource(FEngine.get());
        }
        rendering = FRendering;
        return FEngine.get();
    }

    void Close()
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FOpened > 0 && --FOpened == 0)
            Platform::DetachAudioSource(FEngine.get());
    }

    std::vector<std::string> Candidates()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FCandidates;
    }

    void SetCandidates(std::vector<std::string> paths)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FCandidates = paths.empty() ? Platform::DefaultSoundFonts() : std::move(paths);
        FSaid = false;
        if (FOpened == 0)
            FEngine.reset();
    }

private:
    void Load()
    {
        if (FCandidates.empty())
            FCandidates = Platform::DefaultSoundFonts();
        std::vector<std::string> broken;
        for (const std::string& path : FCandidates) {
            if (access(path.c_str(), R_OK) != 0)
                continue;
            FEngine = SynthEngine::Create(path);
            if (FEngine)
                return;
            broken.push_back(path);
        }
        if (FSaid)
            return;
        FSaid = true;
        if (!broken.empty())
            std::fprintf(stderr, "cannot load soundfont: %s\n", Joined(broken).c_str());
        else
            std::fprintf(stderr, "no soundfont found (tried %s)\n", Joined(FCandidates).c_str());
    }

    static std::string Joined(const std::vector<std::string>& paths)
    {
        std::string out;
        for (const std::string& path : paths)
            out += (out.empty() ? "" : ", ") + path;
        return out;
    }

    std::mutex FLock;
    std::vector<std::string> FCandidates;
    std::unique_ptr<SynthEngine> FEngine;
    int FOpened = 0;
    bool FRendering = false;
    bool FSaid = false;  // a failed load is said once per list of candidates
};

EngineHolder& Holder()
{
    static EngineHolder holder;
    return holder;
}

class SynthMidiDevice : public Platform::MidiOutDevice {
public:
    SynthMidiDevice() = default;
    // A device with an engine of its own, fresh at every open.
    explicit SynthMidiDevice(std::vector<std::string> candidates)
        : FOwn(std::make_unique<EngineHolder>())
    {
        FOwn->SetCandidates(std::move(candidates));
    }
    ~SynthMidiDevice() override { Close(); }

    bool Open() override
    {
        if (FEngine)
            return true;
        bool rendering = false;
        if (FOwn)
            FOwn->SetCandidates(FOwn->Candidates());  // drops the engine used before
        FEngine = Engines().Open(rendering);
        FRendering = rendering;
        return FEngine != nullptr;
    }

    void Close() override
    {
        if (!FEngine)
            return;
        Engines().Close();
        FEngine = nullptr;
    }

    void ShortMsg(DWORD msg) override
    {
        Send({Platform::AudioNowNs(), SynthEvent::Kind::Short, msg, {}});
    }

    MMRESULT LongMsg(const std::uint8_t* data, std::size_t size) override
    {
        if (!data)
            return MMSYSERR_INVALPARAM;
        Send({Platform::AudioNowNs(), SynthEvent::Kind::Long, 0,
              std::vector<std::uint8_t>(data, data + size)});
        return MMSYSERR_NOERROR;
    }

    void Reset() override { Send({Platform::AudioNowNs(), SynthEvent::Kind::Reset, 0, {}}); }

    // A message due in the past keeps its place in time; one stamped ahead of now would jump
    // the queue of what is already sent, so it counts as sent now.
    void ShortMsgAt(DWORD msg, std::int64_t dueNs) override
    {
        Send({std::min(dueNs, Platform::AudioNowNs()), SynthEvent::Kind::Short, msg, {}});
    }

    MMRESULT LongMsgAt(const std::uint8_t* data, std::size_t size, std::int64_t dueNs) override
    {
        if (!data)
            return MMSYSERR_INVALPARAM;
        Send({std::min(dueNs, Platform::AudioNowNs()), SynthEvent::Kind::Long, 0,
              std::vector<std::uint8_t>(data, data + size)});
        return MMSYSERR_NOERROR;
    }

private:
    // Without an output nothing renders the queue: the message is dropped, as silence.
    void Send(SynthEvent event)
    {
        if (FEngine && FRendering)
            FEngine->Post(std::move(event));
    }

    EngineHolder& Engines() { return FOwn ? *FOwn : Holder(); }

    std::unique_ptr<EngineHolder> FOwn;
    SynthEngine* FEngine = nullptr;
    bool FRendering = false;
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
    Holder().SetCandidates(std::move(paths));
}

std::unique_ptr<MidiOutDevice> MakeSynthMidiDevice()
{
    return std::make_unique<SynthMidiDevice>();
}

std::unique_ptr<MidiOutDevice> MakeFreshSynthMidiDevice()
{
    return std::make_unique<SynthMidiDevice>(Holder().Candidates());
}

}  // namespace Platform
