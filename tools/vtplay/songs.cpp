/*
 * Reads song files whole, with a size cap and a way out on a quit signal, and registers each one
 * with the MIDI component for the player. ReadWholeFile opens the file without blocking and lets
 * ReadOpen loop over WaitReadable and read until end of file. LoadSongs then loads each song's
 * bytes under its data name and pulls out its time signatures, the channels it uses and its
 * length. SongCopy writes bytes that could be read only once back to a temporary file, for code
 * that loads by name.
 */
#include "tools/vtplay/songs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "library/support/vterrors.h"
#include "platform/audio/midi_bytes.h"
#include "tools/vtplay/error_text.h"
#include "tools/vtplay/terminal.h"

namespace VtPlay {

using namespace VantrelMidiSystem;
namespace Midi = Platform::MidiBytes;

namespace {
constexpr const char* StandardInputName = "standard input";

// Waits for bytes, a quit signal or 100 ms, whichever comes first: a signal that lands just
// before a blocking read would otherwise wait for input that may never come.
bool WaitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    while (!QuitRequested()) {
        const int n = poll(&p, 1, 100);
        // A poll error other than EINTR also returns true, so the read that follows reports it.
        if (n > 0 || (n < 0 && errno != EINTR))
            return true;
    }
    return false;
}

ReadResult ReadOpen(int fd, std::vector<std::uint8_t>& bytes, int& error, std::size_t limit)
{
    struct stat info {};
    // A regular file that is too large is turned away before any byte is read; other inputs are
    // counted as their bytes arrive.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > limit)
        return ReadResult::TooLarge;
    std::uint8_t block[65536];
    for (;;) {
        if (!WaitReadable(fd))
            return ReadResult::Interrupted;
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0)
            return ReadResult::Read;
        // EAGAIN can come from the non-blocking descriptor; the loop goes back to WaitReadable and
        // waits again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            error = errno;
            return ReadResult::Failed;
        }
        // Exactly limit bytes are accepted, and one more makes the whole read TooLarge. The check
        // comes before copying, so bytes never grows past limit.
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return ReadResult::TooLarge;
        bytes.insert(bytes.end(), block, block + n);
    }
}
}  // namespace

ReadResult ReadWholeFile(const std::string& file, std::vector<std::uint8_t>& bytes, int& error,
                         std::size_t limit)
{
    bytes.clear();
    error = 0;
    const bool standardInput = file == "-";
    // Non-blocking, so opening a FIFO without a writer yet waits in poll, where a signal ends it.
    const int fd =
        standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return ReadResult::Failed;
    }
    const ReadResult result = ReadOpen(fd, bytes, error, limit);
    // Standard input stays open; only a descriptor opened here is closed.
    if (!standardInput)
        close(fd);
    // Callers see bytes only after a full read, never a partial one.
    if (result != ReadResult::Read)
        bytes.clear();
    return result;
}

std::string ReadErrorLine(const std::string& file, ReadResult result, int error)
{
    const std::string name = file == "-" ? StandardInputName : file;
    if (result == ReadResult::TooLarge)
        return name + ": larger than " + std::to_string(MaxSongBytes >> 20) +
               " MiB, not a song vtplay reads";
    if (result == ReadResult::Interrupted)
        return name + ": reading interrupted";
    return VantrelSystem::ErrorReason(name, VantrelSystem::VtErrorText::LoadFailed.English, error);
}

SongCopy::SongCopy(const std::vector<std::uint8_t>& bytes)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vtplay-XXXXXX";
    // mkstemp replaces the XXXXXX in path in place and creates the file, so FPath names the file
    // it made.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw Platform::Exception(WithReason("cannot keep a copy of the song in " + path, errno));
    FPath = path;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes also fails here. The file is removed before throwing, because the
        // destructor does not run for a constructor that throws.
        if (n <= 0) {
            const int error = errno;
            close(fd);
            unlink(FPath.c_str());
            throw Platform::Exception(
                WithReason("cannot keep a copy of the song in " + path, error));
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

SongCopy::~SongCopy()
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

}  // namespace

std::vector<Song> LoadSongs(TVantrelMidi& midi, const std::vector<std::string>& files,
                            std::vector<std::string>& errors)
{
    std::vector<Song> songs;
    for (const std::string& file : files) {
        std::vector<std::uint8_t> bytes;
        int error = 0;
        const ReadResult read = ReadWholeFile(file, bytes, error);
        // A quit signal ends the whole list: the songs loaded so far are returned and the rest are
        // not read.
        if (read == ReadResult::Interrupted)
            break;
        if (read != ReadResult::Read) {
            errors.push_back(ReadErrorLine(file, read, error));
            continue;
        }
        // Errors name the data: the file as given. A file listed twice is the same song.
        Song song;
        song.File = file;
        song.DataName = file == "-" ? StandardInputName : file;
        try {
            midi.CreateDataFromMemory(song.DataName, bytes.data(), bytes.size());
            const TVantrelMidiData& data = *midi.GetSMFData(song.DataName);
            song.Signatures = SignaturesOf(data);
            song.UsedChannels = UsedChannels(data);
            song.LengthMs = midi.GetDataTime(song.DataName);
        } catch (const Platform::Exception& e) {
            errors.push_back(ErrorLine(e));
            continue;
        }
        // A song is added only after all of its data was read without an exception, so every
        // returned Song is complete.
        songs.push_back(song);
    }
    return songs;
}

}  // namespace VtPlay
