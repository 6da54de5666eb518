// The shared audio output on an SDL audio device: the mixer's default output.
#pragma once
#include <string>

#include "platform/audio/mixer.h"

namespace Platform {

AudioOutput& SdlAudioOutput();
// Why the SDL device did not start, in English ("no audio device: " and SDL's reason); empty once
// it starts. The library writes nothing on standard error: the program says it where it wants.
std::string AudioOutputProblem();

}  // namespace Platform
