// 16-bit PCM RIFF WAVE files: a whole small one in memory, or a long one written to disk as it
// grows, appearing under its name only once it is complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// A 16-bit PCM RIFF WAVE image in memory (small files: generated assets, tests). count is the
// number of interleaved samples, whole frames. Raises std::invalid_argument for a rate or channel
// count the header cannot hold or a partial frame, std::length_error beyond the 4 GiB RIFF limit.
std::vector<std::uint8_t> WavBytes(const std::int16_t* samples, std::size_t count, int rate,
                                   int channels);

// A 16-bit PCM WAVE file written as it grows, in bounded memory: samples go to a temporary file
// beside the target, and Finish completes the header and renames it over the target, so a failed
// or abandoned write leaves any earlier file of that name as it was and no file that claims to be
// complete. Each call returns false on failure with errno kept.
// A failure of the disk (Write, Finish) removes the temporary file at once, and every later call
// fails with the same errno until Abandon or the next Open. Refusals that lose nothing leave the
// write going: EFBIG from a Write that would pass the RIFF limit (none of its samples is taken),
// EINVAL from a Finish on a partial frame, EBUSY from an Open while a write is going.
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();  // abandons (removes the temporary file) unless finished
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;
    bool Open(const std::string& path, int rate, int channels);
    bool Write(const std::int16_t* samples, std::size_t count);  // interleaved
    bool Finish();
    void Abandon();
    std::uint64_t SamplesWritten() const;  // taken since Open

private:
    bool Flush();
    bool Fail(int error);
    void Discard();

    int FDir = -1;  // the target's folder as it was at Open, so a moved folder misleads nothing
    int FFd = -1;
    std::string FName;
    std::string FTemp;
    int FRate = 0;
    int FChannels = 0;
    std::uint64_t FSamples = 0;
    std::vector<std::uint8_t> FBuffer;
    std::size_t FUsed = 0;
    int FError = 0;  // the failure every call repeats until Abandon or Open
};

}  // namespace Platform
