// The player's display model and its layout: what the screen shows, as lines that fit the
// terminal. No terminal access here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/midi/vtmidi.h"
#include "tools/vtplay/bar_position.h"

namespace VtPlay {

// The lyric line being sung, built from the song's lyric cues as they are heard. A syllable
// starting with '/' or '\\' starts a new line, as does one after a syllable that ended with a
// line break.
struct KaraokeLine {
    std::string Text;
    bool Ended = false;  // the last syllable ended its line
    void Add(const std::string& syllable);
};

enum class PlayState { Stopped, Playing, Paused, Fading };
const char* StateName(PlayState state);

struct PlayerView {
    std::string File;
    int Index = 0;  // of the file in the list, from 0
    int Count = 1;
    bool Loop = false;
    PlayState State = PlayState::Stopped;
    std::uint32_t PlayMs = 0;
    std::uint32_t LengthMs = 0;
    BarBeatTick Position;
    TimeSignature Signature;
    std::uint32_t Tempo = 500000;  // microseconds per quarter note, as written in the song
    double Ratio = 1.0;
    int Volume = 100;   // percent
    int Transpose = 0;  // semitones
    std::string Title;  // the song's own, as its file names it
    std::string Copyright;
    int Tracks = 0;
    std::string Marker;
    std::string Lyric;
    VantrelMidiSystem::TVantrelMidiChannel Channels[16] = {};
    std::uint16_t UsedChannels = 0;  // bit per channel the song sends to; 0: show all
    std::uint16_t Muted = 0;         // bit per channel muted with m
    int Solo = -1;                   // the channel soloed with o, or -1
    std::uint16_t SoloTracks = 0;    // bit per track (0 to f) soloed with k
    char Prefix = 0;     // 'm' or 'o' while a channel digit is awaited, 'k' a track digit
    std::string Notice;  // a short word on the last key, e.g. "last file"
};

// Whether the channel is silenced, by its own mute or by another channel's solo.
bool ChannelSilenced(const PlayerView& view, int channel);

// At most `rows` lines, none wider than `cols` columns. Rows go to channels last: a short
// terminal shows fewer channels, then drops the channel table, then the lesser status lines.
std::vector<std::string> LayOut(const PlayerView& view, int rows, int cols);

}  // namespace VtPlay
