// A hosted component: the program pulls its frames.
#include <algorithm>

#include "library/midi/vtmidi_playback.h"

namespace VantrelMidiSystem {

void TVantrelMidi::Init(const TVantrelMidiOptions& Options)
{
    (void)Options;
    Init();
}

int TVantrelMidi::Render(float* Interleaved, int Frames)
{
    if (Interleaved && Frames > 0)
        std::fill(Interleaved, Interleaved + static_cast<std::ptrdiff_t>(Frames) * 2, 0.0f);
    return 0;
}

int TVantrelMidi::Render(std::int16_t* Interleaved, int Frames)
{
    if (Interleaved && Frames > 0)
        std::fill(Interleaved, Interleaved + static_cast<std::ptrdiff_t>(Frames) * 2, 0);
    return 0;
}

int TVantrelMidi::SampleRate() const
{
    return 44100;
}

bool TVantrelMidi::Hosted() const
{
    return false;
}

}  // namespace VantrelMidiSystem
