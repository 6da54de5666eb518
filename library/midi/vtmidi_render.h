/// @file
/// Offline rendering: a song through a synthesizer of its own into 16-bit PCM, as fast as the
/// machine allows. A render touches nothing of the process: components may play meanwhile, on any
/// thread, and renders may run side by side.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/midi/vtmidi.h"
#include "platform/audio/wav_writer.h"

namespace VantrelMidiSystem {

/// How a render plays the song.
struct TRenderOptions {
    bool Loop = false;  ///< play through the loop point twice, then fade out
    int FadeMs = 3000;  ///< the fade's length with Loop
    /// Read once a block (10 ms of sound): when it turns true the render stops and raises
    /// EVtMidi of kind Cancelled. Set from anywhere, a signal handler included.
    const std::atomic<bool>* Cancel = nullptr;
    /// The synthesizer: soundfont, rate (of the samples made), effects, voices, interpolation.
    /// Hosted is ignored.
    TVantrelMidiOptions Synth;
};

/// Renders a song to memory: about 10 MB a minute of song, so a long one is better handed on
/// as it is made (RenderSongTo, RenderSongToWav).
/// Stereo 16-bit samples at Options.Synth.SampleRate (44.1 kHz by default), interleaved. Ends at
/// the song's end plus its release tail (until silence, at most 5 s), however long the song plays.
/// The same song and soundfont give the same samples every time. Raises EVtMidi when the song
/// cannot be read, no soundfont loads (the reason says why) or the render is cancelled.
std::vector<std::int16_t> RenderSong(const AnsiString& MidiFile, const TRenderOptions& Options);
/// Receives the samples RenderSongTo makes.
using TRenderWrite = std::function<void(const std::int16_t* Samples, std::size_t Count)>;
/// The same, handed on as it is made, a few thousand samples at a time (whole frames).
void RenderSongTo(const AnsiString& MidiFile, const TRenderOptions& Options,
                  const TRenderWrite& Write);
/// The same, written as a RIFF WAVE file as it renders, in bounded memory, to what WavFile names
/// (Platform::WavFileWriter says how: through links, into FIFOs and devices as a stream, over
/// files keeping their owner and mode). A file appears complete or not at all: a failure leaves
/// an earlier file as it was and raises EVtMidi of kind WriteFailed (errno keeps the system's
/// reason). An output that is the song or a soundfont the render may load is refused before
/// anything is written.
void RenderSongToWav(const AnsiString& MidiFile, const AnsiString& WavFile,
                     const TRenderOptions& Options);
/// The same into a writer the caller opened (standard output as a stream), which it finishes;
/// errors call the output Name.
void RenderSongToWav(const AnsiString& MidiFile, Platform::WavFileWriter& Out,
                     const AnsiString& Name, const TRenderOptions& Options);
/// The files a render of MidiFile with the options reads, for a writer to refuse: the song and
/// the soundfont the options name or, without one, those the synthesizer may load.
std::vector<std::string> RenderInputs(const AnsiString& MidiFile,
                                      const TRenderOptions& Options = {});

}  // namespace VantrelMidiSystem
