/// @file
/// What a song says of itself (title, names, markers, lyrics, loop points, time signatures), and
/// the cues a playing song reaches.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"

/// The MIDI component, its songs and the offline renderer.
namespace VantrelMidiSystem {

using Platform::AnsiString;
using Platform::TObject;

/// A text of the song and where it lies.
struct TVantrelMidiSongText {
    AnsiString Text;     ///< as the file has it, up to its first zero byte
    std::uint32_t Time;  ///< ms from the song start, following its tempo map
};

/// A time signature, in force from Time on.
struct TVantrelMidiSongSignature {
    std::uint32_t Time;         ///< ms from the song start
    std::uint32_t Numerator;    ///< beats a bar
    std::uint32_t Denominator;  ///< the beat's note value: 4 a quarter, 8 an eighth (0: unusable)
    std::uint32_t ClocksPerClick;  ///< MIDI clocks per metronome click
};

/// A song's description, read from its file (TVantrelMidi::GetSongInfo).
struct TVantrelMidiSongInfo {
    AnsiString Title;      ///< the first track's sequence name; empty when it has none
    AnsiString Copyright;  ///< the song's first copyright notice; empty when none
    /// Each track's name (its first sequence or track name event), index = track number counted
    /// from 0; empty for a track without one.
    std::vector<AnsiString> TrackNames;
    std::vector<TVantrelMidiSongText> Markers;    ///< marker events, in time order
    std::vector<TVantrelMidiSongText> CuePoints;  ///< cue point events, in time order
    /// Lyric events, and a karaoke file's syllables, in time order.
    std::vector<TVantrelMidiSongText> Lyrics;
    /// Where a looping play goes back to, in ms: the last loop start mark before the loop end;
    /// -1 when the song has none (a looping play then goes back to the song's start).
    std::int64_t LoopStart = -1;
    /// Where a looping play turns back, in ms: the first loop end mark; -1 when the song has none
    /// (a looping play then turns back at the song's end).
    std::int64_t LoopEnd = -1;
    std::uint32_t Length = 0;  ///< ms to the song's latest End of Track, as GetDataTime
    /// Every time signature in time order; empty when the song gives none (its beats count 4/4).
    std::vector<TVantrelMidiSongSignature> TimeSignatures;
};

/// What a cue marks.
enum TVantrelMidiCueKind {
    ckMarker,    ///< a marker event
    ckCuePoint,  ///< a cue point event
    ckLyric,     ///< a lyric event, or a karaoke syllable
    ckText,      ///< a text event
    ckBeat,      ///< a beat of the time signature in force; every beat, the first of a bar too
    ckBar        ///< a bar's first beat, just before that beat's own ckBeat
};

/// A moment of the playing song, delivered when it is heard (TVantrelMidi::SetOnCue).
struct TVantrelMidiCue {
    TVantrelMidiCueKind Kind = ckMarker;  ///< what it marks
    AnsiString Text;                      ///< the event's text; empty for beats and bars
    std::uint32_t Time = 0;               ///< its place in the song, ms from the song start
    std::uint32_t Bar = 0;                ///< for beats and bars: the bar, from 1; else 0
    std::uint32_t Beat = 0;               ///< for beats and bars: the beat in the bar, from 1
};

/// The OnCue event.
using TVantrelMidiCueEvent = std::function<void(TObject* Sender, const TVantrelMidiCue& Cue)>;

}  // namespace VantrelMidiSystem
