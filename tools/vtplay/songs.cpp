#include "tools/vtplay/songs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/audio/midi_bytes.h"
#include "tools/vtplay/error_text.h"

namespace VtPlay {

using namespace VantrelMidiSystem;
namespace Midi = Platform::MidiBytes;

bool ReadWholeFile(const std::string& file, std::vector<std::uint8_t>& bytes, int& error)
{
    bytes.clear();
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::uint8_t block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.insert(bytes.end(), block, block + n);
    }
    error = n < 0 ? errno : 0;
    if (!standardInput)
        close(fd);
    return n == 0;
}

StandardInputFile::StandardInputFile(const std::vector<std::uint8_t>& bytes)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vtplay-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw Platform::Exception(WithReason("cannot keep standard input in " + path, errno));
    FPath = path;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            close(fd);
            unlink(FPath.c_str());
            throw Platform::Exception(WithReason("cannot keep standard input in " + path, error));
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

StandardInputFile::~StandardInputFile()
{
    unlink(FPath.c_str());
}

namespace {
std::uint16_t UsedChannels(const TVantrelMidiData& data)
{
    std::uint16_t used = 0;
    for (const TShortMessage& m : data.ShortMessages) {
        if (Midi::IsChannelStatus(m.Status))
            used |= static_cast<std::uint16_t>(1u << (m.Status & Midi::ChannelMask));
    }
    return used;
}

// The registry loads by file name: a song from standard input is checked in memory first, so
// that its errors name "-", then handed over through a file of its own.
void Register(TVantrelMidi& midi, const std::string& dataName, const std::string& file,
              const std::vector<std::uint8_t>& bytes)
{
    if (file != "-") {
        midi.CreateData(dataName, file);
        return;
    }
    TVantrelMidiData check;
    check.LoadFromMemory(bytes.data(), bytes.size(), file);
    StandardInputFile kept(bytes);
    midi.CreateData(dataName, kept.Path());
}
}  // namespace

std::vector<Song> LoadSongs(TVantrelMidi& midi, const std::vector<std::string>& files,
                            std::vector<std::string>& errors)
{
    std::vector<Song> songs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        int error = 0;
        const bool read = ReadWholeFile(files[i], bytes, error);
        Song song;
        song.File = files[i];
        song.DataName = std::to_string(i + 1);
        try {
            if (!read && files[i] == "-")
                throw Platform::Exception("cannot read standard input");
            Register(midi, song.DataName, files[i], bytes);
            song.Signatures = ReadTimeSignatures(bytes.data(), bytes.size());
            song.UsedChannels = UsedChannels(*midi.GetSMFData(song.DataName));
            song.LengthMs = midi.GetDataTime(song.DataName);
        } catch (const Platform::Exception& e) {
            errors.push_back(ErrorLine(e, read ? 0 : error));
            continue;
        }
        songs.push_back(song);
    }
    return songs;
}

}  // namespace VtPlay
