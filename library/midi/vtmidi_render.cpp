// Offline rendering of a song: the component plays it on a clock that the rendered audio drives,
// one playback cycle per 10 ms block, through the embedded synthesizer into memory.
#include "library/midi/vtmidi_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr DWORD CycleMs = 10;
constexpr int BlockFrames = AudioRate * CycleMs / 1000;
constexpr std::int64_t NsPerMs = 1000000;
constexpr int TailLimitMs = 5000;
// A song that would play longer than this (a broken tempo map, a loop that never comes round)
// is faded out here.
constexpr std::int64_t LengthLimitMs = 60 * 60 * 1000;

// Both the sequencer's millisecond clock and the audio clock, moved only by the render.
class RenderClock : public ClockSource, public AudioClock {
public:
    DWORD Now() override { return static_cast<DWORD>(FNs / NsPerMs); }
    void SleepFor(DWORD milliseconds) override { FNs += milliseconds * NsPerMs; }
    std::int64_t NowNs() override { return FNs; }
    void Advance(DWORD milliseconds) { FNs += milliseconds * NsPerMs; }

private:
    std::int64_t FNs = 0;
};

// Puts the process's clocks, audio output and MIDI device on the render for its lifetime.
class RenderRig {
public:
    RenderRig() : FOutput(BlockFrames), FSynth(MakeFreshSynthMidiDevice())
    {
        FPreviousDevice = GetMidiOutDevice();
        FManual = TVantrelMidiPlayThread::ManualCycles();
        SetClockSource(&FClock);
        SetAudioClock(&FClock);
        SetAudioOutput(&FOutput);
        SetMidiOutDevice(FSynth.get());
        TVantrelMidiPlayThread::SetManualCycles(true);
    }
    ~RenderRig()
    {
        TVantrelMidiPlayThread::SetManualCycles(FManual);
        SetMidiOutDevice(FPreviousDevice);
        SetAudioOutput(nullptr);
        SetAudioClock(nullptr);
        SetClockSource(nullptr);
    }
    RenderClock& Clock() { return FClock; }

private:
    RenderClock FClock;
    OfflineAudioOutput FOutput;
    std::unique_ptr<MidiOutDevice> FSynth;
    MidiOutDevice* FPreviousDevice = nullptr;
    bool FManual = false;
};

std::int16_t ToPcm(float sample)
{
    const float scaled = std::round(sample * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Renders one cycle's block and appends it; true when every sample of it is silent.
bool AppendBlock(std::vector<std::int16_t>& out)
{
    float block[BlockFrames * AudioChannels];
    MixAudio(block, BlockFrames);
    bool silent = true;
    for (float sample : block) {
        out.push_back(ToPcm(sample));
        silent = silent && out.back() == 0;
    }
    return silent;
}

void PutLE(std::vector<unsigned char>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> WaveFile(const std::vector<std::int16_t>& samples)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    const auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    tag("RIFF");
    PutLE(bytes, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(bytes, 16, 4);
    PutLE(bytes, 1, 2);  // PCM
    PutLE(bytes, AudioChannels, 2);
    PutLE(bytes, AudioRate, 4);
    PutLE(bytes, AudioRate * AudioChannels * 2, 4);
    PutLE(bytes, AudioChannels * 2, 2);
    PutLE(bytes, 16, 2);
    tag("data");
    PutLE(bytes, dataBytes, 4);
    for (std::int16_t sample : samples)
        PutLE(bytes, static_cast<std::uint16_t>(sample), 2);
    return bytes;
}
}  // namespace

std::vector<std::int16_t> RenderSong(const AnsiString& MidiFile, const TRenderOptions& Options)
{
    RenderRig rig;
    TVantrelMidi midi(nullptr);
    midi.Init();
    midi.CreateData("render", MidiFile);
    midi.Play("render", Options.Loop);
    TVantrelMidiPlayThread& thread = *midi.PlayThread();

    std::vector<std::int16_t> out;
    int jumps = 0;
    bool fading = false;
    std::int64_t playedMs = 0;
    while (midi.Playing()) {
        AppendBlock(out);
        rig.Clock().Advance(CycleMs);
        playedMs += CycleMs;
        const DWORD before = midi.GetDeltaTime();
        thread.Cycle();
        if (midi.Playing() && midi.GetDeltaTime() < before)
            ++jumps;
        if (!fading && (jumps >= 2 || playedMs >= LengthLimitMs)) {
            fading = true;
            midi.SetFadeOut(std::max(Options.FadeMs, 1));
        }
    }
    const std::size_t songEnd = out.size();
    // The release tail: on until a whole block is silent, at most the limit.
    for (int ms = 0; ms < TailLimitMs; ms += CycleMs)
        if (AppendBlock(out))
            break;
    // The song starts where its first event sounds: after the output's and the schedule's delay.
    const std::int64_t delayNs = AudioLatencyNs() + SynthEngine::ScheduleAheadNs;
    const auto delay = static_cast<std::size_t>(delayNs * AudioRate / 1000000000) * AudioChannels;
    std::size_t end = out.size();
    while (end > songEnd && out[end - 1] == 0)
        --end;
    end -= end % AudioChannels;
    midi.CleanUp();
    if (end <= delay)
        return {};
    return std::vector<std::int16_t>(out.begin() + static_cast<std::ptrdiff_t>(delay),
                                     out.begin() + static_cast<std::ptrdiff_t>(end));
}

void RenderSongToWav(const AnsiString& MidiFile, const AnsiString& WavFile,
                     const TRenderOptions& Options)
{
    const std::vector<unsigned char> bytes = WaveFile(RenderSong(MidiFile, Options));
    // errno keeps the system's reason for the caller.
    std::FILE* file = std::fopen(WavFile.c_str(), "wb");
    if (!file)
        throw EVtMidi(VtErrorText::WriteFailed + WavFile);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        if (!written)
            errno = error;
        throw EVtMidi(VtErrorText::WriteFailed + WavFile);
    }
}

}  // namespace VantrelMidiSystem
