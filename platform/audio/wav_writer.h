// 16-bit PCM RIFF WAVE files: a whole small one in memory, or a long one written as it grows to
// whatever the user named: a file, which appears only once it is complete, or a stream.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Platform {

// A 16-bit PCM RIFF WAVE image in memory (small files: generated assets, tests). count is the
// number of interleaved samples, whole frames. Raises std::invalid_argument for a rate or channel
// count the header cannot hold or a partial frame, std::length_error beyond the 4 GiB RIFF limit.
std::vector<std::uint8_t> WavBytes(const std::int16_t* samples, std::size_t count, int rate,
                                   int channels);

// A 16-bit PCM WAVE file written as it grows, in bounded memory, to what the path names:
// - a symbolic link: the file it leads to (made there when it does not exist yet);
// - a new file, or a file with no other name: samples go to a temporary file beside it, and
//   Finish renames that over it with the earlier file's owner and mode where the process may
//   set them; a failed or abandoned write leaves the earlier file as it was;
// - a file with other hard links: the same temporary file, copied into it by Finish, so every
//   name keeps seeing one file; the space is reserved first, so a full disk fails before the
//   copy;
// - a FIFO or a device: a stream. Its header states the largest sizes, as streaming tools
//   write it; readers take the data to the end of the stream.
// A path that is one of `inputs` (the same device and inode, whatever the name) is refused with
// EINVAL before anything is opened, as is a regular file the process may not write (EACCES).
// Each call returns false on failure with errno kept; FailureCause says what errno alone cannot.
// A failure of the disk (Write, Finish) removes the temporary file at once, and every later call
// fails with the same errno until Abandon or the next Open. Refusals that lose nothing leave the
// write going: EFBIG from a Write that would pass the RIFF limit (none of its samples is taken),
// EINVAL from a Finish on a partial frame, EBUSY from an Open while a write is going.
class WavFileWriter {
public:
    // A system call a signal interrupts (a full pipe, a FIFO with no reader yet) gives up with
    // EINTR once *cancel is set, and is tried again otherwise.
    explicit WavFileWriter(const std::atomic<bool>* cancel = nullptr) : FCancel(cancel) {}
    ~WavFileWriter();  // abandons (removes the temporary file) unless finished
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;
    bool Open(const std::string& path, int rate, int channels,
              const std::vector<std::string>& inputs = {});
    // A stream on a descriptor the caller keeps open (standard output). When it is a regular
    // file it can seek in, Finish writes the true sizes over the streamed ones.
    bool OpenStream(int fd, int rate, int channels, const std::vector<std::string>& inputs = {});
    bool Write(const std::int16_t* samples, std::size_t count);  // interleaved
    bool Finish();
    void Abandon();
    std::uint64_t SamplesWritten() const;  // taken since Open
    // The last Open's failure in English words where errno's text would mislead ("it is the
    // input file song.mid"); empty when errno says it.
    const std::string& FailureCause() const { return FCause; }

private:
    enum class Mode { Replace, InPlace, Stream };
    bool Start(int rate, int channels);
    bool OpenFile(const std::string& folder, const struct stat* earlier);
    bool OpenFifoOrDevice();
    bool IsInput(const struct stat& output, const std::vector<std::string>& inputs);
    bool Cancelled() const;
    bool Refuse(int error, const std::string& cause);
    bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t at);
    bool FinishStream();
    bool CopyIntoTarget();
    bool Flush();
    bool Fail(int error);
    void Discard();

    const std::atomic<bool>* FCancel;
    Mode FMode = Mode::Replace;
    int FDir = -1;  // the target's folder as it was at Open, so a moved folder misleads nothing
    int FFd = -1;
    bool FOwnsFd = true;
    int FTarget = -1;   // the hard-linked file written in place
    off_t FStart = -1;  // where a seekable stream's header is; -1 when it cannot be rewritten
    std::string FName;
    std::string FTemp;
    std::string FCause;
    int FRate = 0;
    int FChannels = 0;
    std::uint64_t FSamples = 0;
    std::vector<std::uint8_t> FBuffer;
    std::size_t FUsed = 0;
    int FError = 0;  // the failure every call repeats until Abandon or Open
};

}  // namespace Platform
