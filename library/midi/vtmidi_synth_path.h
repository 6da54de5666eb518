// The one way music leaves a synthesizer the program pulls, for hosted components and the offline
// render alike: the frames come in the owner's 10 ms cycles, and each cycle's frames are rendered
// before its turn runs at their clock, so what sounds does not depend on how many frames a pull
// asks for.
#pragma once
#include <atomic>
#include <cstdint>

#include "library/midi/vtmidi_options.h"
#include "library/midi/vtmidi_sequencer.h"
#include "platform/audio/midiout.h"

namespace VantrelMidiSystem {

// The sequencer's step: one cycle of the owner.
constexpr std::uint32_t CycleMs = 10;

// The platform's settings for the options. A rate or voice count out of range raises EVtMidi
// saying which and why.
Platform::SynthSettings SynthSettingsOf(const TVantrelMidiOptions& Options);
// Opens a port of that kind on a synthesizer made with the options; raises
// EVtMidi with the platform's reason when none opens.
Platform::HMIDIOUT OpenSynthPort(const TVantrelMidiOptions& Options, Platform::SynthPortKind Kind);
Platform::HMIDIOUT OpenSynthPort(const Platform::SynthSettings& Settings,
                                 Platform::SynthPortKind Kind);

// A float sample as a 16-bit one, rounded and held within range.
std::int16_t ToPcm(float Sample);

// Pulls a hosted port's frames and keeps their clock.
class TCycleRenderer {
public:
    TCycleRenderer(Platform::HMIDIOUT Port, int Rate) : FPort(Port), FRate(Rate) {}

    // Renders Frames frames into Out (interleaved stereo); Turn() runs each time the frames of a
    // cycle are all pulled. A device that does not render gives silence, and the clock runs.
    template <class TTurn>
    void Pull(float* Out, int Frames, TTurn&& Turn)
    {
        while (Frames > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(Frames, CycleLeft()));
            RenderFrames(Out, n);
            Out += static_cast<std::ptrdiff_t>(n) * 2;
            Frames -= n;
            if (CycleLeft() == 0) {
                ++FCycle;
                Turn();
            }
        }
    }

    // Frames the cycle in progress still needs.
    std::int64_t CycleLeft() const { return CycleEnd() - FFrames.load(std::memory_order_relaxed); }
    // The most frames a cycle has.
    int MaxCycleFrames() const { return (FRate + 99) / 100; }
    int Rate() const { return FRate; }
    // The frames pulled so far as time, from any thread.
    std::int64_t NowNs() const;

private:
    // Cycle k ends at frame k·rate/100, so cycles at rates that 100 does not divide take turns
    // at one frame more or less and keep to 10 ms on average.
    std::int64_t CycleEnd() const { return (FCycle + 1) * FRate / 100; }
    void RenderFrames(float* Out, int Frames);

    Platform::HMIDIOUT FPort;
    int FRate;
    std::int64_t FCycle = 0;
    std::atomic<std::int64_t> FFrames{0};
};

// The sequencer's messages straight to a port.
class TPortSink : public TMidiSink {
public:
    explicit TPortSink(Platform::HMIDIOUT Port) : FPort(Port) {}
    void SendShort(const TShortMessage& Message, std::int64_t DueNs) override;
    void SendLong(const TLongMessage& Message, std::int64_t DueNs) override;

private:
    Platform::HMIDIOUT FPort;
};

}  // namespace VantrelMidiSystem
