// The shared audio output on an SDL audio device: the mixer's default output.
#pragma once
#include "platform/audio/mixer.h"

namespace Platform {

AudioOutput& SdlAudioOutput();

}  // namespace Platform
