// The one audio output of the process: 44100 Hz stereo float, shared by the sound-effect voice and
// the embedded synthesizers (one for each open MIDI port) and mixed block by block. The output
// behind it (the SDL device by default) and the high-resolution clock are replaceable, so tests can
// pull blocks themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/clock.h"

namespace Platform {

constexpr int AudioRate = 44100;
constexpr int AudioChannels = 2;
constexpr int AudioBlockFrames = 1024;  // asked of the device; about 23 ms

// Where the mixed stream goes. Start begins pulling MixAudio from a thread of its own and tells
// the frames per pull; false means no output (everything stays silent).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool Start(int& blockFrames) = 0;
    virtual void Stop() = 0;
};
// Installs the output the next start uses; stops the running one and starts a new stream.
// Null restores the SDL device.
void SetAudioOutput(AudioOutput* output);

// An output that never pulls by itself: the caller renders with MixAudio (tests, benchmarks).
class OfflineAudioOutput : public AudioOutput {
public:
    explicit OfflineAudioOutput(int blockFrames = AudioBlockFrames) : FBlockFrames(blockFrames) {}
    bool Start(int& blockFrames) override;
    void Stop() override {}

private:
    int FBlockFrames;
};

// Starts the output on first use; true while one is running.
bool EnsureAudioOutput();
// Renders the next frames of interleaved stereo into out, as the device callback does, placing
// them at the clock's present time.
void MixAudio(float* out, int frames);

// A wave in the device format, ready for the effect voice.
struct DeviceWave {
    std::vector<float> Samples;  // interleaved stereo
    std::size_t Frames() const { return Samples.size() / AudioChannels; }
};
// Starts a wave on the effect voice at the next block, cutting off the one sounding; null stops it.
void PlayEffect(std::shared_ptr<const DeviceWave> wave);

// Gains are linear factors on the effect voice's or a source's samples; a new one glides over a
// block. The defaults do what a desktop's volume panel does for wave and synthesizer: waves, made
// near full scale, are turned down and the synthesizer's quiet General MIDI output up, so neither
// drowns the other and both together keep headroom. The limiter at the end takes what peaks remain.
constexpr float DefaultEffectGain = 0.35f;
constexpr float DefaultSourceGain = 1.4f;  // sized for a synthesizer: each component has one
void SetEffectGain(float gain);

// A pull this much later than the stream's place says the process or the machine was stopped
// (SIGSTOP, a suspend): the stream is placed afresh at once instead of creeping back, which would
// play the messages of the next seconds too close together. Four device blocks: far beyond the
// jitter of a device thread, and a smaller slip creeps back within a second or two.
constexpr std::int64_t AudioStallNs = 100000000;

// Maps stamped times to frames of the stream for one block.
struct BlockTiming {
    std::int64_t FirstFrame;   // stream position of the block's first frame
    std::int64_t FirstTimeNs;  // the time that frame is taken to sound, before latency
    std::int64_t LatencyNs;    // fixed delay between a message's stamp and its sound
    int Rate = AudioRate;      // frames per second of the stream the block belongs to
    // Stream position (in 1/scale frames) at which a message stamped at ns sounds.
    std::int64_t FrameAt(std::int64_t ns, int scale = 1) const;
};

// Something mixed into every block after the effect voice; Render adds into out.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void Render(float* out, int frames, const BlockTiming& timing) = 0;
    // The rate the source renders at; the mixer converts one that differs from the output's.
    virtual int Rate() const { return AudioRate; }
};
// A source is not rendered once Detach has returned.
void AttachAudioSource(AudioSource* source, float gain = DefaultSourceGain);
void DetachAudioSource(AudioSource* source);
void SetAudioSourceGain(AudioSource* source, float gain);  // an attached source's; else nothing
// The fixed latency of the running output (one device block plus a margin), for timing checks.
std::int64_t AudioLatencyNs();

}  // namespace Platform
