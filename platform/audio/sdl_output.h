// The shared audio output on an SDL audio device: the mixer's default output.
#pragma once
#include <mutex>
#include <string>

#include "platform/audio/mixer.h"

namespace Platform {

AudioOutput& SdlAudioOutput();
// Why the SDL device did not start, in English ("no audio device: " and SDL's reason); empty once
// it starts. The library writes nothing on standard error: the program says it where it wants.
std::string AudioOutputProblem();
// Held while SDL's audio subsystem opens or closes a device, and while a FluidSynth synthesizer
// is made: its settings ask SDL for the audio devices, which must not meet an open or a close
// on another thread (a render beside the first Init).
std::mutex& AudioDeviceLock();

}  // namespace Platform
