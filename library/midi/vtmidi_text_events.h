// The text meta events of a song being read, kept with their ticks and tracks and filed into the
// song's timed text lists once every track is read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/midi/vtmidi_data.h"

namespace VantrelMidiSystem {

class TTextEvents {
public:
    // Every event added from here on came in track Track.
    void StartTrack(std::uint32_t Track);
    // One meta event; a type that carries no text of these lists is ignored.
    void Add(std::uint8_t Type, std::uint32_t Time, const char* Text, std::size_t Length);
    // Into the song's lists, each in time order, and the number of tracks started.
    void FileInto(TVantrelMidiDataInfo& Song);

private:
    std::uint32_t FTrack = 0;
    bool FKaraoke = false;  // a karaoke file's mark was read: its texts are syllables
    TTimedTextList FTexts, FLyrics, FMarkers, FCuePoints, FNames, FCopyrights;
};

}  // namespace VantrelMidiSystem
