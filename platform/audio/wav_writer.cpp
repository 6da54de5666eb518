#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::size_t HeaderBytes = 44;
// The RIFF size field (36 + the data bytes) is 32 bits wide.
constexpr std::uint64_t MaxDataBytes = 0xFFFFFFFFull - (HeaderBytes - 8);
constexpr std::size_t BufferBytes = 64 << 10;
// The temporary name gets ".<name>." and six characters around the target's name; a name near
// the system's limit is shortened in it.
constexpr std::size_t MaxTempStem = 200;

bool ValidShape(int rate, int channels)
{
    // The block alignment (2 bytes a channel) is a 16-bit field, the byte rate a 32-bit one.
    return rate > 0 && channels > 0 && channels <= 0x7FFF &&
           static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(channels) * 2 <=
               0xFFFFFFFFull;
}

// The most samples a file of this many channels holds: whole frames within the RIFF limit.
std::uint64_t MaxSamples(int channels)
{
    return MaxDataBytes / (2 * static_cast<std::uint64_t>(channels)) *
           static_cast<std::uint64_t>(channels);
}

void PutLe(std::uint8_t* p, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Header(std::uint8_t* p, int rate, int channels, std::uint64_t dataBytes)
{
    const auto data = static_cast<std::uint32_t>(dataBytes);
    const auto blockAlign = static_cast<std::uint32_t>(channels) * 2;
    std::memcpy(p, "RIFF", 4);
    PutLe(p + 4, data + static_cast<std::uint32_t>(HeaderBytes - 8), 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutLe(p + 16, 16, 4);
    PutLe(p + 20, 1, 2);  // PCM
    PutLe(p + 22, static_cast<std::uint32_t>(channels), 2);
    PutLe(p + 24, static_cast<std::uint32_t>(rate), 4);
    PutLe(p + 28, static_cast<std::uint32_t>(rate) * blockAlign, 4);
    PutLe(p + 32, blockAlign, 2);
    PutLe(p + 34, 16, 2);
    std::memcpy(p + 36, "data", 4);
    PutLe(p + 40, data, 4);
}

void PutSamples(std::uint8_t* p, const std::int16_t* samples, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, samples, count * 2);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            PutLe(p + 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
    }
}

// A stream's header: no reader can wait for the sizes, so it states the largest a RIFF file may.
void StreamHeader(std::uint8_t* p, int rate, int channels)
{
    Header(p, rate, channels, MaxDataBytes);
    PutLe(p + 4, 0xFFFFFFFFu, 4);
    PutLe(p + 40, 0xFFFFFFFFu, 4);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The name a chain of symbolic links ends at, each link read from its own folder; the last name
// need not exist (a link to a file still to be made).
bool FollowLinks(std::string path, std::string& target)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link);
        if (n < 0)
            return false;
        const std::string to(link, static_cast<std::size_t>(n));
        path = !to.empty() && to.front() == '/' ? to : FolderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

// Keeps the earlier file's owner, else its group, then its mode (a change of owner clears the
// set-ID bits); what the process may not set stays as a new file's.
void TakeOwnerAndMode(int fd, const struct stat& earlier)
{
    if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
    (void)!fchmod(fd, earlier.st_mode & 07777);
}

// Six characters that differ between writers, processes and runs; O_EXCL makes the name unique.
std::string TempSuffix(unsigned attempt)
{
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = counter.fetch_add(1) ^ static_cast<std::uint64_t>(getpid()) << 32 ^
                      static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(now.tv_sec) ^ attempt;
    x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ x >> 27) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, ' ');
    for (char& c : s) {
        c = Letters[x % 62];
        x /= 62;
    }
    return s;
}

// Created with mode 0666 so the umask and a folder's default ACL apply, as to any new file,
// without touching the process-wide umask.
int CreateTemp(int dir, const std::string& name, std::string& temp)
{
    const std::string stem = "." + name.substr(0, MaxTempStem) + ".";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp = stem + TempSuffix(attempt);
        const int fd = openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

std::vector<std::uint8_t> WavBytes(const std::int16_t* samples, std::size_t count, int rate,
                                   int channels)
{
    if (!ValidShape(rate, channels))
        throw std::invalid_argument("WavBytes: no 16-bit wave has this rate and channel count");
    if (count % static_cast<std::size_t>(channels) != 0 || (!samples && count > 0))
        throw std::invalid_argument("WavBytes: the samples are not whole frames");
    if (count > MaxSamples(channels))
        throw std::length_error("WavBytes: more samples than a RIFF file holds");
    std::vector<std::uint8_t> bytes(HeaderBytes + count * 2);
    Header(bytes.data(), rate, channels, count * 2);
    if (count > 0)
        PutSamples(bytes.data() + HeaderBytes, samples, count);
    return bytes;
}

WavFileWriter::~WavFileWriter()
{
    Abandon();
}

bool WavFileWriter::Open(const std::string& path, int rate, int channels,
                         const std::vector<std::string>& inputs)
{
    if (!Start(rate, channels))
        return false;
    std::string target;
    if (path.empty())
        return Refuse(ENOENT, "");
    if (!FollowLinks(path, target))
        return Refuse(errno, "");
    if (target.back() == '/')
        return Refuse(EISDIR, "");
    const std::string folder = FolderOf(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    FDir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0)
        return Refuse(errno, "");
    FName = name;
    struct stat st;
    if (fstatat(FDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return Refuse(errno, "");
        return OpenFile(folder, nullptr);
    }
    if (S_ISDIR(st.st_mode))
        return Refuse(EISDIR, "");
    if (IsInput(st, inputs))
        return false;
    if (!S_ISREG(st.st_mode))
        return OpenFifoOrDevice();
    if (faccessat(FDir, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Refuse(errno, "");
    return OpenFile(folder, &st);
}

bool WavFileWriter::OpenStream(int fd, int rate, int channels,
                               const std::vector<std::string>& inputs)
{
    if (!Start(rate, channels))
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Refuse(errno, "");
    if (IsInput(st, inputs))
        return false;
    FMode = Mode::Stream;
    FFd = fd;
    FOwnsFd = false;
    // pwrite on a descriptor opened for appending appends, so such a file keeps the streamed sizes.
    if (S_ISREG(st.st_mode) && (fcntl(fd, F_GETFL) & O_APPEND) == 0)
        FStart = lseek(fd, 0, SEEK_CUR);
    StreamHeader(FBuffer.data(), rate, channels);
    return true;
}

bool WavFileWriter::Start(int rate, int channels)
{
    if (FFd >= 0) {
        errno = EBUSY;
        return false;
    }
    Abandon();
    FCause.clear();
    if (!ValidShape(rate, channels)) {
        errno = EINVAL;
        return false;
    }
    FRate = rate;
    FChannels = channels;
    FSamples = 0;
    FStart = -1;
    FOwnsFd = true;
    FBuffer.resize(BufferBytes);
    FUsed = HeaderBytes;
    return true;
}

// A new file, or one replaced or rewritten whole: samples go to a temporary file beside it.
bool WavFileWriter::OpenFile(const std::string& folder, const struct stat* earlier)
{
    FMode = earlier && earlier->st_nlink > 1 ? Mode::InPlace : Mode::Replace;
    if (FMode == Mode::InPlace) {
        FTarget = openat(FDir, FName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (FTarget < 0)
            return Refuse(errno, "");
    }
    const int fd = CreateTemp(FDir, FName, FTemp);
    if (fd < 0) {
        const int error = errno;
        FTemp.clear();
        return Refuse(error, "no temporary file can be made in " + folder + " (" +
                                 std::strerror(error) + ")");
    }
    FFd = fd;
    if (earlier && FMode == Mode::Replace)
        TakeOwnerAndMode(fd, *earlier);
    // A header with no sizes until Finish: what a crash leaves claims no samples.
    Header(FBuffer.data(), FRate, FChannels, 0);
    return true;
}

// Opened for writing as it is, never made or truncated; a FIFO waits here for its reader.
bool WavFileWriter::OpenFifoOrDevice()
{
    for (;;) {
        const int fd = openat(FDir, FName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            FFd = fd;
            break;
        }
        if (errno != EINTR || Cancelled())
            return Refuse(errno, "");
    }
    FMode = Mode::Stream;
    StreamHeader(FBuffer.data(), FRate, FChannels);
    return true;
}

bool WavFileWriter::IsInput(const struct stat& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        struct stat st;
        if (stat(input.c_str(), &st) == 0 && st.st_dev == output.st_dev &&
            st.st_ino == output.st_ino)
            return !Refuse(EINVAL, "it is the input file " + input);
    }
    return false;
}

bool WavFileWriter::Cancelled() const
{
    return FCancel && FCancel->load(std::memory_order_relaxed);
}

// An Open that fails: nothing of it stays, and errno and the cause say why.
bool WavFileWriter::Refuse(int error, const std::string& cause)
{
    Discard();
    FCause = cause;
    errno = error;
    return false;
}

bool WavFileWriter::Write(const std::int16_t* samples, std::size_t count)
{
    if (FError != 0 || FFd < 0) {
        errno = FError != 0 ? FError : EBADF;
        return false;
    }
    if (count > MaxSamples(FChannels) - FSamples) {
        errno = EFBIG;
        return false;
    }
    if (!samples && count > 0) {
        errno = EINVAL;
        return false;
    }
    while (count > 0) {
        if (FUsed == FBuffer.size() && !Flush())
            return false;
        const std::size_t n = std::min(count, (FBuffer.size() - FUsed) / 2);
        PutSamples(FBuffer.data() + FUsed, samples, n);
        FUsed += n * 2;
        FSamples += n;
        samples += n;
        count -= n;
    }
    return true;
}

bool WavFileWriter::Finish()
{
    if (FError != 0 || FFd < 0) {
        errno = FError != 0 ? FError : EBADF;
        return false;
    }
    if (FSamples % static_cast<std::uint64_t>(FChannels) != 0) {
        errno = EINVAL;
        return false;
    }
    if (!Flush())
        return false;
    if (FMode == Mode::Stream)
        return FinishStream();
    std::uint8_t header[HeaderBytes];
    Header(header, FRate, FChannels, FSamples * 2);
    if (!WriteAll(FFd, header, HeaderBytes, 0))
        return Fail(errno);
    if (FMode == Mode::InPlace && !CopyIntoTarget())
        return Fail(errno);
    // close reports a write the file system could not complete (a full disk on NFS).
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0)
        return Fail(errno);
    if (FMode == Mode::InPlace) {
        const int target = FTarget;
        FTarget = -1;
        if (close(target) != 0)
            return Fail(errno);
        unlinkat(FDir, FTemp.c_str(), 0);
    } else if (renameat(FDir, FTemp.c_str(), FDir, FName.c_str()) != 0) {
        return Fail(errno);
    }
    FTemp.clear();
    Discard();
    return true;
}

bool WavFileWriter::FinishStream()
{
    if (FStart >= 0) {
        std::uint8_t header[HeaderBytes];
        Header(header, FRate, FChannels, FSamples * 2);
        if (!WriteAll(FFd, header, HeaderBytes, FStart))
            return Fail(errno);
    }
    if (FOwnsFd) {
        const int fd = FFd;
        FFd = -1;
        if (close(fd) != 0)
            return Fail(errno);
    }
    FFd = -1;
    Discard();
    return true;
}

// The finished temporary file into the hard-linked one. The space is reserved before its first
// byte changes, so a full disk fails with the earlier file whole.
bool WavFileWriter::CopyIntoTarget()
{
    const auto size = static_cast<off_t>(HeaderBytes + FSamples * 2);
    if (fallocate(FTarget, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    for (off_t at = 0; at < size;) {
        const ssize_t n = pread(FFd, FBuffer.data(), FBuffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno = n < 0 ? errno : EIO;
            return false;
        }
        if (!WriteAll(FTarget, FBuffer.data(), static_cast<std::size_t>(n), at))
            return false;
        at += n;
    }
    return ftruncate(FTarget, size) == 0;
}

void WavFileWriter::Abandon()
{
    Discard();
    FError = 0;
    FSamples = 0;
}

std::uint64_t WavFileWriter::SamplesWritten() const
{
    return FSamples;
}

bool WavFileWriter::WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = at < 0 ? write(fd, data, size) : pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR && !Cancelled())
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        if (at >= 0)
            at += n;
    }
    return true;
}

bool WavFileWriter::Flush()
{
    if (!WriteAll(FFd, FBuffer.data(), FUsed, -1))
        return Fail(errno);
    FUsed = 0;
    return true;
}

// Keeps error for every later call, removes the temporary file, and leaves errno as it was.
bool WavFileWriter::Fail(int error)
{
    Discard();
    FError = error;
    errno = error;
    return false;
}

void WavFileWriter::Discard()
{
    const int error = errno;
    if (FFd >= 0 && FOwnsFd)
        close(FFd);
    if (FTarget >= 0)
        close(FTarget);
    if (FDir >= 0) {
        if (!FTemp.empty())
            unlinkat(FDir, FTemp.c_str(), 0);
        close(FDir);
    }
    FFd = -1;
    FTarget = -1;
    FDir = -1;
    FTemp.clear();
    FUsed = 0;
    FBuffer = {};
    errno = error;
}

}  // namespace Platform
