// The files to play, read and registered with the component before anything plays, with what
// the display needs of each: time signatures, the channels used, the length.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/midi/vtmidi.h"
#include "tools/vtplay/bar_position.h"

namespace VtPlay {

struct Song {
    std::string File;      // as given; "-" for standard input
    std::string DataName;  // in the component's registry
    std::vector<TimeSignature> Signatures;
    std::uint16_t UsedChannels = 0;
    std::uint32_t LengthMs = 0;
};

// The largest song vtplay reads: real Standard MIDI Files are kilobytes to a few megabytes, and
// endless input (a device, a stream of noise) must end quickly.
constexpr std::size_t MaxSongBytes = 16u << 20;

enum class ReadResult { Read, Failed, TooLarge, Interrupted };

// A whole file's bytes ("-": standard input), read once, so a FIFO or a pipe works. Failed sets
// `error` to errno's value; TooLarge as soon as more than `limit` bytes came; Interrupted when a
// quit signal came meanwhile (checked at least every 100 ms, even while no byte comes).
ReadResult ReadWholeFile(const std::string& file, std::vector<std::uint8_t>& bytes, int& error,
                         std::size_t limit = MaxSongBytes);
// The line for a result other than Read, as "FILE: reason".
std::string ReadErrorLine(const std::string& file, ReadResult result, int error);

// A song read once (from standard input, a FIFO) as a file the renderer can load by name, in
// $TMPDIR, removed when this goes.
class SongCopy {
public:
    // Raises Platform::Exception when the bytes cannot be written.
    explicit SongCopy(const std::vector<std::uint8_t>& bytes);
    ~SongCopy();
    SongCopy(const SongCopy&) = delete;
    SongCopy& operator=(const SongCopy&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Every file registered under a name of its own. A file that cannot be read or is not a song
// adds one error line, as ErrorLine words it, and is left out. Stops early on a quit signal.
std::vector<Song> LoadSongs(VantrelMidiSystem::TVantrelMidi& midi,
                            const std::vector<std::string>& files,
                            std::vector<std::string>& errors);

}  // namespace VtPlay
