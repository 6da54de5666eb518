// One playing session: keys turned into the component's operations, the song list walked, and
// the display model read back from the component.
#pragma once
#include <vector>

#include "library/midi/vtmidi.h"
#include "tools/vtplay/key_reader.h"
#include "tools/vtplay/options.h"
#include "tools/vtplay/player_view.h"
#include "tools/vtplay/songs.h"

namespace VtPlay {

constexpr unsigned SeekStepMs = 5000;
constexpr int VolumeStep = 10;    // percent of the component's volume per key
constexpr int MaxTranspose = 24;  // semitones either way, as far as the component goes

// The tempo ratio's grid in hundredths: 0.25 to 2.00 by 0.05, then to 4.00 by 0.25. Each key
// moves to a neighbour on it, so the way back always lands on 1.00 exactly.
int NextTempo(int hundredths, bool faster);

class Player {
public:
    // The component is initialised and holds the songs; the player sets its end handler.
    Player(VantrelMidiSystem::TVantrelMidi& midi, std::vector<Song> songs, const Options& options);

    void Start();  // plays the first song
    // False when the key asks to quit (q or Esc).
    bool HandleKey(const Key& key);
    // Call after the posted messages are dispatched: a song that ended by itself (not stopped
    // or faded with a key) gives way to the next. False when the last one has ended.
    bool Update();
    PlayerView View();
    // Ctrl+Z: the song holds (paused) while the process is stopped, and goes on after, unless
    // it was paused already.
    void Hold();
    void Unhold();

private:
    void CharKey(char c);
    void PlayCurrent();
    void StopCurrent();
    void Next();
    void Previous();
    void TogglePause();
    void SeekBy(int direction);
    void SetTempo(int hundredths);
    void ChangeVolume(int step);
    void ChannelKey(char prefix, char digit);
    void Transpose(int step);
    void ApplyMutes();
    bool MoreRounds();  // counts a turn of the list with --loop-count
    void ReadMarker(PlayerView& view, std::uint32_t tick);

    VantrelMidiSystem::TVantrelMidi& FMidi;
    std::vector<Song> FSongs;
    Options FOptions;
    std::size_t FCurrent = 0;
    int FRounds = 0;  // turns of the list played to its end
    bool FEndSeen = false;
    bool FHeld = false;  // stopped or faded by a key: the song's end is not the list's cue
    int FTempo = 100;    // the ratio in hundredths, on the grid
    bool FHeldForStop = false;
    std::uint16_t FMuted = 0;
    int FSolo = -1;
    std::uint16_t FSoloTracks = 0;  // bit per track
    int FTranspose = 0;
    char FPrefix = 0;
    std::string FNotice;
    VantrelMidiSystem::TVantrelMidiSongInfo FInfo;  // the current song's
    KaraokeLine FLyric;
};

}  // namespace VtPlay
