#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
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

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = at < 0 ? write(fd, data, size) : pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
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
        const int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

bool WavFileWriter::Open(const std::string& path, int rate, int channels)
{
    if (FFd >= 0) {
        errno = EBUSY;
        return false;
    }
    Abandon();
    if (!ValidShape(rate, channels)) {
        errno = EINVAL;
        return false;
    }
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // A folder in the target's place would only be found by the rename, after all the writing.
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        close(dir);
        errno = EISDIR;
        return false;
    }
    std::string temp;
    const int fd = CreateTemp(dir, name, temp);
    if (fd < 0) {
        const int error = errno;
        close(dir);
        errno = error;
        return false;
    }
    FDir = dir;
    FFd = fd;
    FName = name;
    FTemp = temp;
    FRate = rate;
    FChannels = channels;
    FSamples = 0;
    FBuffer.resize(BufferBytes);
    // A header with no sizes until Finish: what a crash leaves claims no samples.
    Header(FBuffer.data(), rate, channels, 0);
    FUsed = HeaderBytes;
    return true;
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
    std::uint8_t header[HeaderBytes];
    Header(header, FRate, FChannels, FSamples * 2);
    if (!WriteAll(FFd, header, HeaderBytes, 0))
        return Fail(errno);
    // close reports a write the file system could not complete (a full disk on NFS).
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0 || renameat(FDir, FTemp.c_str(), FDir, FName.c_str()) != 0)
        return Fail(errno);
    close(FDir);
    FDir = -1;
    FBuffer = {};
    return true;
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
    if (FFd >= 0)
        close(FFd);
    if (FDir >= 0) {
        unlinkat(FDir, FTemp.c_str(), 0);
        close(FDir);
    }
    FFd = -1;
    FDir = -1;
    FUsed = 0;
    FBuffer = {};
    errno = error;
}

}  // namespace Platform
