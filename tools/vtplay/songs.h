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

// A whole file's bytes ("-": standard input); false with errno's value in `error` on failure.
bool ReadWholeFile(const std::string& file, std::vector<std::uint8_t>& bytes, int& error);

// A song from standard input as a file the component can load by name, removed when this goes.
class StandardInputFile {
public:
    // Raises Platform::Exception when the bytes cannot be written.
    explicit StandardInputFile(const std::vector<std::uint8_t>& bytes);
    ~StandardInputFile();
    StandardInputFile(const StandardInputFile&) = delete;
    StandardInputFile& operator=(const StandardInputFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Every file registered under a name of its own. A file that cannot be read or is not a song
// adds one error line, as ErrorLine words it.
std::vector<Song> LoadSongs(VantrelMidiSystem::TVantrelMidi& midi,
                            const std::vector<std::string>& files,
                            std::vector<std::string>& errors);

}  // namespace VtPlay
