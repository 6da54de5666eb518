// Offline rendering of a song: a sequencer and a synthesizer of the render's own, on a clock that
// the rendered frames drive, one sequencer cycle per 10 ms block.
#include "library/midi/vtmidi_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "library/midi/vtmidi_sequencer.h"
#include "library/support/vterrors.h"
#include "platform/audio/limiter.h"
#include "platform/audio/synth_device.h"
#include "platform/audio/synth_engine.h"
#include "platform/audio/wav_writer.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr std::uint32_t CycleMs = 10;
constexpr int BlockFrames = AudioRate * CycleMs / 1000;
constexpr std::int64_t NsPerMs = 1000000;
constexpr std::int64_t NsPerSecond = 1000000000;
constexpr int TailLimitMs = 5000;
constexpr unsigned char GMSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

void CheckCancel(const TRenderOptions& options)
{
    if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
        throw EVtMidi(VtErrorText::Cancelled);
}

// The sequencer's messages straight into the render's synthesizer; one sent "now" is stamped
// with the render's clock.
class TEngineSink : public TMidiSink {
public:
    TEngineSink(SynthEngine& engine, const std::int64_t& nowNs) : FEngine(engine), FNowNs(nowNs) {}
    void SendShort(const TShortMessage& Message, std::int64_t DueNs) override
    {
        const std::uint32_t word = std::uint32_t{Message.Status} |
                                   std::uint32_t{Message.Data1} << 8 |
                                   std::uint32_t{Message.Data2} << 16;
        FEngine.Post({Stamp(DueNs), SynthEvent::Kind::Short, word, {}});
    }
    void SendLong(const TLongMessage& Message, std::int64_t DueNs) override
    {
        const std::size_t length = static_cast<std::size_t>(std::max(Message.Length, 0));
        FEngine.Post({Stamp(DueNs), SynthEvent::Kind::Long, 0,
                      std::vector<std::uint8_t>(Message.Data, Message.Data + length)});
    }

private:
    std::int64_t Stamp(std::int64_t dueNs) const
    {
        return dueNs == TMidiSequencer::NotDated ? FNowNs : std::min(dueNs, FNowNs);
    }
    SynthEngine& FEngine;
    const std::int64_t& FNowNs;
};

std::int16_t ToPcm(float sample)
{
    const float scaled = std::round(sample * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Renders the synthesizer block by block as the mixer would (the source's gain, the limiter), and
// hands on the samples with the schedule's delay cut from the start and the silence trimmed from
// the end of the release tail.
class TBlockWriter {
public:
    TBlockWriter(SynthEngine& engine, const TRenderWrite& write) : FEngine(engine), FWrite(write)
    {
        // The song starts where its first event sounds: after the schedule's delay.
        FSkip = static_cast<std::size_t>(SynthEngine::ScheduleAheadNs * AudioRate / NsPerSecond) *
                AudioChannels;
    }

    // Renders the next block; true when every sample of it is silent.
    bool Next()
    {
        std::fill(std::begin(FFloat), std::end(FFloat), 0.0f);
        const std::int64_t firstNs =
            FFrames / AudioRate * NsPerSecond + FFrames % AudioRate * NsPerSecond / AudioRate;
        FEngine.Render(FFloat, BlockFrames, BlockTiming{FFrames, firstNs, 0});
        for (float& sample : FFloat)
            sample *= DefaultSourceGain;
        FLimiter.Run(FFloat, BlockFrames);
        FFrames += BlockFrames;
        bool silent = true;
        std::size_t n = 0;
        for (std::size_t i = 0; i < std::size(FFloat); i += AudioChannels) {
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
            FWrite(FPcm, n);
        return silent;
    }

    // From here on a closing run of silence is not handed on.
    void EnterTail() { FInTail = true; }
    std::int64_t NowNs() const { return FFrames * NsPerSecond / AudioRate; }

private:
    void FlushZeros(std::size_t& n)
    {
        for (; FZeroFrames > 0; --FZeroFrames)
            Put(n, 0, 0);
    }

    void Put(std::size_t& n, std::int16_t left, std::int16_t right)
    {
        if (n == std::size(FPcm)) {
            FWrite(FPcm, n);
            n = 0;
        }
        FPcm[n++] = left;
        FPcm[n++] = right;
    }

    SynthEngine& FEngine;
    const TRenderWrite& FWrite;
    Limiter FLimiter;
    float FFloat[BlockFrames * AudioChannels];
    std::int16_t FPcm[BlockFrames * AudioChannels];
    std::int64_t FFrames = 0;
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
    std::string problem;
    std::unique_ptr<SynthEngine> engine = LoadSynthEngine(&problem);
    if (!engine)
        throw EVtMidi(VtErrorText::MidiOutFailed, problem);
    std::int64_t nowNs = 0;
    TEngineSink sink(*engine, nowNs);
    TMidiSequencer sequencer(sink);
    TBlockWriter writer(*engine, Write);
    sequencer.Reset();
    sequencer.Start(song, Options.Loop, 0);
    sink.SendLong(TLongMessage(GMSystemOn, sizeof GMSystemOn), TMidiSequencer::NotDated);

    int jumps = 0;
    bool fading = false;
    // The song plays to its end however long that is: memory stays bounded, and a caller stops a
    // song that never ends through Options.Cancel.
    for (;;) {
        CheckCancel(Options);
        writer.Next();
        nowNs = writer.NowNs();
        const std::uint32_t before = sequencer.Position();
        if (sequencer.Advance(CycleMs, nowNs) != TMidiSequencer::TCycle::Playing)
            break;
        if (sequencer.Position() < before)
            ++jumps;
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
        if (writer.Next())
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
    WavFileWriter file(Options.Cancel);
    if (!file.Open(WavFile, AudioRate, AudioChannels, RenderInputs(MidiFile)))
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

std::vector<std::string> RenderInputs(const AnsiString& MidiFile)
{
    std::vector<std::string> inputs = SoundFontCandidates();
    inputs.insert(inputs.begin(), MidiFile);
    return inputs;
}

}  // namespace VantrelMidiSystem
