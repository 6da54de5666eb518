/*
 * Turns the component's options into checked synthesizer settings, opens a port on them, converts
 * float samples to 16-bit PCM, keeps a renderer's frame clock and passes sequencer messages to a
 * port. OpenSynthPort on options goes through SynthSettingsOf, so a bad rate or voice count raises
 * EVtMidi before any port is tried. TCycleRenderer::RenderFrames counts every pulled frame into
 * the clock that NowNs reads, even when the port fails to render. TPortSink hands each message on
 * with its due time.
 */
#include "library/midi/vtmidi_synth_path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/midi/vtmidi_playback.h"
#include "library/support/vterrors.h"

using namespace Platform;

namespace VantrelMidiSystem {

using VantrelSystem::EVtMidi;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr int LowestRate = 22050;
constexpr int HighestRate = 96000;
constexpr int MostVoices = 4096;
constexpr std::int64_t NsPerSecond = 1000000000;

// Both bounds are inclusive, and the error names the setting, its value and the allowed range.
void CheckRange(const char* what, int value, int lowest, int highest)
{
    if (value < lowest || value > highest)
        throw EVtMidi(VtErrorText::MidiOutFailed,
                      std::string(what) + " " + std::to_string(value) + " is out of range (" +
                          std::to_string(lowest) + " to " + std::to_string(highest) + ")");
}
}  // namespace

SynthSettings SynthSettingsOf(const TVantrelMidiOptions& Options)
{
    CheckRange("sample rate", Options.SampleRate, LowestRate, HighestRate);
    CheckRange("polyphony", Options.Polyphony, 1, MostVoices);
    SynthSettings settings;
    settings.SoundFont = Options.SoundFont;
    // The caller's SoundFontSize bytes are copied into a shared vector, so the settings do not
    // point at the caller's buffer after return.
    if (Options.SoundFontData) {
        const auto* bytes = static_cast<const std::uint8_t*>(Options.SoundFontData);
        settings.SoundFontData =
            std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + Options.SoundFontSize);
    }
    settings.SampleRate = Options.SampleRate;
    settings.Effects = Options.Effects;
    settings.Polyphony = Options.Polyphony;
    settings.Interpolation = Options.Interpolation;
    return settings;
}

HMIDIOUT OpenSynthPort(const TVantrelMidiOptions& Options, SynthPortKind Kind)
{
    return OpenSynthPort(SynthSettingsOf(Options), Kind);
}

HMIDIOUT OpenSynthPort(const SynthSettings& settings, SynthPortKind Kind)
{
    HMIDIOUT port = nullptr;
    if (midiOutOpenSynth(&port, settings, Kind) != MMSYSERR_NOERROR)
        throw EVtMidi(VtErrorText::MidiOutFailed, MidiOutOpenProblem());
    return port;
}

// Scales by 32767 and rounds, so -1.0 gives -32767 and only inputs below that reach -32768; the
// clamp covers samples past full scale, e.g. 1.5 scales to 49151 and is held at 32767.
std::int16_t ToPcm(float Sample)
{
    const float scaled = std::round(Sample * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::int64_t TCycleRenderer::NowNs() const
{
    const std::int64_t frames = FFrames.load(std::memory_order_acquire);
    // Splits the frames into whole seconds and a remainder so frames times 1e9 cannot overflow;
    // e.g. rate 48000 and 72000 frames give 1 s plus 24000·1e9/48000, which is 1 500 000 000 ns.
    return frames / FRate * NsPerSecond + frames % FRate * NsPerSecond / FRate;
}

void TCycleRenderer::RenderFrames(float* Out, int Frames)
{
    // On failure the buffer is zero-filled for interleaved stereo (two floats a frame), and the
    // count below still advances, so time keeps running through silence.
    if (midiOutRender(FPort, Out, Frames) != MMSYSERR_NOERROR)
        std::fill(Out, Out + static_cast<std::ptrdiff_t>(Frames) * 2, 0.0f);
    FFrames.fetch_add(Frames, std::memory_order_release);
}

void TPortSink::SendShort(const TShortMessage& Message, std::int64_t DueNs)
{
    SendMessage(FPort, Message, DueNs);
}

void TPortSink::SendLong(const TLongMessage& Message, std::int64_t DueNs)
{
    SendBlock(FPort, Message, DueNs);
}

}  // namespace VantrelMidiSystem
