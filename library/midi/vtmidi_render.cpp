// Offline rendering of a song: a sequencer and a synthesizer of the render's own, on a clock that
// the rendered frames drive, one sequencer cycle per 10 ms block.
#include "library/midi/vtmidi_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "library/midi/vtmidi_sequencer.h"
#include "library/midi/vtmidi_synth_path.h"
#include "library/support/vterrors.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"
#include "platform/audio/wav_writer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr std::int64_t NsPerSecond = 1000000000;
constexpr int TailLimitMs = 5000;
constexpr unsigned char GMSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

void CheckCancel(const TRenderOptions& options)
{
    if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
        throw EVtMidi(VtErrorText::Cancelled);
}

// The render's own synthesizer port, closed however the render ends.
class TOwnPort {
public:
    explicit TOwnPort(const TVantrelMidiOptions& synth)
        : FPort(OpenSynthPort(synth, SynthPortKind::Offline))
    {}
    ~TOwnPort() { midiOutClose(FPort); }
    TOwnPort(const TOwnPort&) = delete;
    TOwnPort& operator=(const TOwnPort&) = delete;
    HMIDIOUT Get() const { return FPort; }

private:
    HMIDIOUT FPort;
};

// Pulls the synthesizer cycle by cycle as a hosted component does (TCycleRenderer), and hands on
// the samples with the schedule's delay cut from the start and the silence trimmed from the end
// of the release tail.
class TBlockWriter {
public:
    TBlockWriter(HMIDIOUT port, int rate, const TRenderWrite& write)
        : FClock(port, rate), FWrite(write),
          FFloat(static_cast<std::size_t>(FClock.MaxCycleFrames()) * AudioChannels),
          FPcm(FFloat.size())
    {
        // The song starts where its first event sounds: after the schedule's delay.
        FSkip = static_cast<std::size_t>(SynthEngine::ScheduleAheadNs * rate / NsPerSecond) *
                AudioChannels;
    }

    // Renders the next cycle's frames, then runs its turn; true when every sample was silent.
    template <class TTurn>
    bool Next(TTurn&& turn)
    {
        const int frames = static_cast<int>(FClock.CycleLeft());
        FClock.Pull(FFloat.data(), frames, turn);
        bool silent = true;
        std::size_t n = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * AudioChannels;
             i += AudioChannels) {
            const std::int16_t left = ToPcm(FFloat[i]), right = ToPcm(FFloat[i + 1]);
            const bool zero = left == 0 && right == 0;
            silent = silent && zero;
            if (FSkip > 0) {
                FSkip -= AudioChannels;
            } else if (FInTail && zero) {
                ++FZeroFrames;
            } else {
                FlushZeros(n);
                Put(n, left, right);
            }
        }
        if (n > 0)
            FWrite(FPcm.data(), n);
        return silent;
    }

    // From here on a closing run of silence is not handed on.
    void EnterTail() { FInTail = true; }
    std::int64_t NowNs() const { return FClock.NowNs(); }

private:
    void FlushZeros(std::size_t& n)
    {
        for (; FZeroFrames > 0; --FZeroFrames)
            Put(n, 0, 0);
    }

    void Put(std::size_t& n, std::int16_t left, std::int16_t right)
    {
        if (n == FPcm.size()) {
            FWrite(FPcm.data(), n);
            n = 0;
        }
        FPcm[n++] = left;
        FPcm[n++] = right;
    }

    TCycleRenderer FClock;
    const TRenderWrite& FWrite;
    std::vector<float> FFloat;
    std::vector<std::int16_t> FPcm;
    std::size_t FSkip = 0;
    bool FInTail = false;
    std::size_t FZeroFrames = 0;  // silent frames held back in the tail
};
}  // namespace

void RenderSongTo(const AnsiString& MidiFile, const TRenderOptions& Options,
                  const TRenderWrite& Write)
{
    TVantrelMidiData song;
    song.LoadFile(MidiFile);
    const TOwnPort port(Options.Synth);
    TPortSink sink(port.Get());
    TMidiSequencer sequencer(sink);
    TBlockWriter writer(port.Get(), Options.Synth.SampleRate, Write);
    sequencer.Reset();
    sequencer.Start(song, Options.Loop, 0);
    sink.SendLong(TLongMessage(GMSystemOn, sizeof GMSystemOn), TMidiSequencer::NotDated);

    int jumps = 0;
    bool fading = false;
    TMidiSequencer::TCycle cycle = TMidiSequencer::TCycle::Playing;
    const auto turn = [&] {
        const std::uint32_t before = sequencer.Position();
        cycle = sequencer.Advance(CycleMs, writer.NowNs());
        if (sequencer.Position() < before)
            ++jumps;
    };
    // The song plays to its end however long that is: memory stays bounded, and a caller stops a
    // song that never ends through Options.Cancel.
    while (cycle == TMidiSequencer::TCycle::Playing) {
        CheckCancel(Options);
        writer.Next(turn);
        if (!fading && jumps >= 2) {
            fading = true;
            sequencer.SetFadeOut(std::max(Options.FadeMs, 1));
        }
    }
    // The release tail: on until a whole block is silent, at most the limit. The clock goes on,
    // so what the song's last cycle scheduled ahead still sounds.
    writer.EnterTail();
    for (int ms = 0; ms < TailLimitMs; ms += CycleMs) {
        CheckCancel(Options);
        if (writer.Next([] {}))
            break;
    }
}

std::vector<std::int16_t> RenderSong(const AnsiString& MidiFile, const TRenderOptions& Options)
{
    std::vector<std::int16_t> out;
    RenderSongTo(MidiFile, Options, [&out](const std::int16_t* samples, std::size_t count) {
        out.insert(out.end(), samples, samples + count);
    });
    return out;
}

void RenderSongToWav(const AnsiString& MidiFile, const AnsiString& WavFile,
                     const TRenderOptions& Options)
{
    // A rate out of range is refused before a file is touched.
    SynthSettingsOf(Options.Synth);
    WavFileWriter file(Options.Cancel);
    if (!file.Open(WavFile, Options.Synth.SampleRate, AudioChannels,
                   RenderInputs(MidiFile, Options)))
        throw EVtMidi(VtErrorText::WriteFailed + WavFile, file.FailureCause());
    RenderSongToWav(MidiFile, file, WavFile, Options);
}

void RenderSongToWav(const AnsiString& MidiFile, WavFileWriter& Out, const AnsiString& Name,
                     const TRenderOptions& Options)
{
    // errno keeps the system's reason for the caller; the writer removes its temporary file.
    auto failed = [&]() {
        if (errno == EINTR)
            CheckCancel(Options);
        return EVtMidi(VtErrorText::WriteFailed + Name);
    };
    RenderSongTo(MidiFile, Options, [&](const std::int16_t* samples, std::size_t count) {
        if (!Out.Write(samples, count))
            throw failed();
    });
    if (!Out.Finish())
        throw failed();
}

std::vector<std::string> RenderInputs(const AnsiString& MidiFile, const TRenderOptions& Options)
{
    // A soundfont in memory reads no file.
    std::vector<std::string> inputs;
    if (!Options.Synth.SoundFont.empty() && !Options.Synth.SoundFontData)
        inputs = {Options.Synth.SoundFont};
    else if (!Options.Synth.SoundFontData)
        inputs = SoundFontCandidates();
    inputs.insert(inputs.begin(), MidiFile);
    return inputs;
}

}  // namespace VantrelMidiSystem
