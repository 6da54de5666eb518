// Offline rendering: a song through the embedded synthesizer into a WAV file, with the sequencer
// on the audio clock instead of the wall clock, as fast as the machine allows.
#pragma once
#include <cstdint>
#include <vector>

#include "library/midi/vtmidi.h"

namespace VantrelMidiSystem {

struct TRenderOptions {
    bool Loop = false;  // play through the loop point twice, then fade out
    int FadeMs = 3000;  // the fade's length with Loop
};

// 44.1 kHz stereo 16-bit samples, interleaved. Ends at the song's end plus its release tail (until
// silence, at most 5 s). The same song and soundfont give the same samples every time.
// Raises EVtMidi when the song cannot be read or the synthesizer has no soundfont.
std::vector<std::int16_t> RenderSong(const AnsiString& MidiFile, const TRenderOptions& Options);
// The same, written as a RIFF WAVE file; a file that cannot be written raises EVtMidi too.
void RenderSongToWav(const AnsiString& MidiFile, const AnsiString& WavFile,
                     const TRenderOptions& Options);

}  // namespace VantrelMidiSystem
