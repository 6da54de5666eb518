// The embedded General MIDI synthesizer: FluidSynth with a soundfont, fed with time-stamped
// messages and rendered as a source of the shared audio output. Messages are queued by the
// sending threads; every FluidSynth call runs on the thread that renders.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/gs_effects.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth_settings.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace Platform {

struct SynthEvent {
    // Fade: the output's ramp to silence from TimeNs over Word ms (0: full level again);
    // FadeIn: its ramp up from silence to full level, the same ramp run backwards.
    enum class Kind { Short, Long, Reset, Fade, FadeIn };
    std::int64_t
        TimeNs;  // when it was due (or sent, if the sender gave no time), on the audio clock
    Kind What;
    std::uint32_t Word;  // a short message as packed by midiOutShortMsg
    // a system-exclusive block, F0 to F7, or an escape: F7 and the bytes to send as they are
    std::vector<std::uint8_t> Bytes;
};

class SynthEngine : public AudioSource {
public:
    // Loads the settings' soundfont (which must be named); null when it cannot be loaded, with
    // the file (or "soundfont in memory") and why in *problem.
    static std::unique_ptr<SynthEngine> Create(const SynthSettings& settings,
                                               std::string* problem = nullptr);
    ~SynthEngine() override;

    // From any thread; dropped when the queue is already full (no output is rendering it).
    void Post(SynthEvent event);
    // Only while no output renders the engine: clears the queue and resets the synthesizer.
    void Restart();
    void Render(float* out, int frames, const BlockTiming& timing) override;
    int Rate() const override { return FRate; }

    // FluidSynth starts notes only on its 64-frame block grid (1.45 ms at 44.1 kHz): a message
    // is placed on the boundary nearest its time, so it sounds at most half a block off.
    static constexpr int GridFrames = 64;
    // Every message sounds this long after its time, on top of the output's own latency: a
    // message may reach the engine this late (the sequencer's 10 ms cycle and some scheduling
    // slack) and still sound exactly on time. One arriving later sounds as soon as it can.
    static constexpr std::int64_t ScheduleAheadNs = 12000000;
    static constexpr std::size_t QueueLimit = 65536;

private:
    SynthEngine() = default;
    bool Configure(const SynthSettings& settings);
    bool LoadSoundFont(const SynthSettings& settings, std::string& problem);
    void Apply(const SynthEvent& event);
    void ApplyShort(std::uint32_t word);
    void ApplySysEx(const std::vector<std::uint8_t>& bytes);
    void ApplyEscaped(const std::vector<std::uint8_t>& bytes);
    void ApplyEffects(int reverbMacro, int chorusMacro);
    void SilenceAll();
    void ResetSynth();
    // Renders the stream up to frame `until` into out, the block starting at FBlockStart.
    void RenderUntil(float* out, std::int64_t until);
    void StartRamp(const SynthEvent& event, const BlockTiming& timing);
    // Scales n fresh frames from FFrames on by the ramp's gain at each.
    void ApplyRamp(float* left, float* right, int n) const;
    std::int64_t FrameOf(std::int64_t ns, const BlockTiming& timing) const;

    _fluid_hashtable_t* FSettings = nullptr;
    _fluid_synth_t* FSynth = nullptr;
    int FRate = AudioRate;
    bool FEffects = true;
    // The soundfont's bytes, when it came from memory: FluidSynth reads them while it loads.
    std::shared_ptr<const std::vector<std::uint8_t>> FSoundFontData;

    std::mutex FQueueLock;
    std::vector<SynthEvent> FQueue;  // posted, not yet taken by the renderer

    // The renderer's own.
    std::vector<SynthEvent> FTaken;
    std::vector<SynthEvent> FDue;
    std::int64_t FFrames = 0;      // frames rendered so far
    std::int64_t FBlockStart = 0;  // at the start of the block being rendered
    std::vector<float> FWork;      // FluidSynth's fresh frames, left then right
    std::uint8_t FRunningStatus = 0;
    // The output's ramp to silence (or up from it), by stream frame; the level is full while it
    // is off.
    struct Ramp {
        bool On = false;
        bool Rising = false;
        std::int64_t Start = 0;
        std::int64_t Frames = 0;
        double DepthDb = 0.0;
    };
    Ramp FRamp;
    // The first packet of a block a file divides into an F0 event and F7 continuations.
    std::vector<std::uint8_t> FDividedSysEx;
};

// Reverb and chorus units on (the default) or off, from the next open on; tests that measure the
// notes themselves switch them off so no tail rings on.
void SetSynthEffectsEnabled(bool enabled);

}  // namespace Platform
