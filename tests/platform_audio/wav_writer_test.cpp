/*
 * Tests two ways of making 16-bit PCM WAV files: WavBytes, which builds a whole file in memory,
 * and WavFileWriter, which streams the same bytes through Open, Write and Finish. The writer
 * writes into a temporary file beside the target and puts it under the target's name only at
 * Finish. Abandon, or destroying an unfinished writer, removes the temporary file and leaves any
 * earlier file untouched. After a failed Write or Finish, later calls report the same errno until
 * Abandon. WavBytes is the reference that the streamed files are compared with byte for byte, and
 * FileSizeLimit stands in for a disk that fills up.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/audio/wav_writer.h"
#include "platform/audio/wave.h"
#include "tests/doubles/scratch_folder.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Samples a RIFF file of this many channels may hold: its size field is 36 + the data bytes.
std::uint64_t RiffLimit(int channels)
{
    // Only whole frames are counted. For stereo, 4294967259 / 4 = 1073741814 frames, or 2147483628
    // samples. That is 4294967256 data bytes, and 36 more stays within 0xFFFFFFFF.
    return (0xFFFFFFFFull - 36) / (2 * static_cast<std::uint64_t>(channels)) *
           static_cast<std::uint64_t>(channels);
}

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the iterators meet at once and the vector is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller looks at the file. Any earlier contents are truncated.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    // A std::set sorts the names, so a listing can be compared as a whole. Any leftover temporary
    // file then makes the comparison fail.
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A ramp over the whole 16-bit range, so every byte position of a sample changes.
std::vector<std::int16_t> Ramp(std::size_t count)
{
    std::vector<std::int16_t> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 7919));
    return s;
}

mode_t CurrentUmask()
{
    // A umask can only be read by setting one, so the old mask is put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class WavFileWriterTest : public ::testing::Test {
protected:
    // Every file in these cases lives under Folder.Path, and Target is the name each writer aims
    // at.
    Doubles::ScratchFolder Folder{"zq_wav_writer"};
    const fs::path Target = Folder.Path / "song.wav";
};

TEST(WavBytes, WritesTheHeaderAndLittleEndianSamples)
{
    const std::int16_t samples[] = {1, -2, 0x1234, -32768};
    // 0x1F40 is 8000, and 0x7D00 is 32000 = 8000 × 2 channels × 2 bytes. The RIFF size 44 is 36 +
    // 8, and -2 and -32768 appear as FE FF and 00 80.
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  44,   0,    0,    0,    // the size of what follows
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  // the format chunk, 16 bytes
        16,   0,    0,    0,    1,    0,    2,    0,    // PCM, two channels
        0x40, 0x1F, 0,    0,    0x00, 0x7D, 0,    0,    // 8000 Hz, 32000 bytes a second
        4,    0,    16,   0,                            // 4 bytes a frame, 16 bits
        'd',  'a',  't',  'a',  8,    0,    0,    0,    // 8 bytes of samples
        0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80};
    // The count is in samples, not frames: 4 samples over 2 channels make two frames.
    EXPECT_EQ(WavBytes(samples, 4, 8000, 2), expected) << "8000 Hz stereo, two frames";

    // A null pointer is accepted with a count of zero, unlike the "samples missing" case below.
    const std::vector<std::uint8_t> empty = WavBytes(nullptr, 0, 22050, 1);
    ASSERT_EQ(empty.size(), 44u) << "no samples: the header alone";
    EXPECT_EQ(empty[4], 36) << "RIFF size";
    EXPECT_EQ(empty[40], 0) << "data size";
}

TEST(WavBytes, RefusesWhatNoWaveHolds)
{
    const std::int16_t samples[4] = {};
    // TooLong picks the exception: a length_error for data past the RIFF size field, an
    // invalid_argument for everything else. 40000 channels need a block alignment of 80000, over
    // 65535. 2000000000 × 2 × 2 bytes a second is over 4294967295. RiffLimit(2) + 2 is one whole
    // frame too many, so only the length is wrong.
    struct Case {
        const char* Name;
        const std::int16_t* Samples;
        std::size_t Count;
        int Rate, Channels;
        bool TooLong;
    } cases[] = {
        {"rate 0", samples, 2, 0, 1, false},
        {"negative rate", samples, 2, -8000, 1, false},
        {"no channels", samples, 2, 8000, 0, false},
        {"block alignment past 16 bits", samples, 0, 8000, 40000, false},
        {"byte rate past 32 bits", samples, 4, 2000000000, 2, false},
        {"a partial frame", samples, 3, 8000, 2, false},
        {"samples missing", nullptr, 2, 8000, 1, false},
        {"past the RIFF limit", samples, RiffLimit(1) + 1, 8000, 1, true},
        {"past the RIFF limit, stereo", samples, RiffLimit(2) + 2, 8000, 2, true},
    };
    // The counts past the limit are far larger than the four-sample buffer, so they must be
    // refused before any sample is read.
    for (const Case& c : cases) {
        if (c.TooLong)
            EXPECT_THROW(WavBytes(c.Samples, c.Count, c.Rate, c.Channels), std::length_error)
                << c.Name;
        else
            EXPECT_THROW(WavBytes(c.Samples, c.Count, c.Rate, c.Channels), std::invalid_argument)
                << c.Name;
    }
}

TEST_F(WavFileWriterTest, WritesInPiecesWhatWavBytesMakesAtOnce)
{
    // Past several 64 KiB buffers, in pieces that split frames and buffers alike.
    const std::vector<std::int16_t> samples = Ramp(2 * 100000);
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open(Target.string(), AudioRate, 2)) << std::strerror(errno);
    // 777 is odd, so each piece ends in the middle of a stereo frame (388 frames and one sample).
    for (std::size_t at = 0; at < samples.size(); at += 777) {
        const std::size_t n = std::min<std::size_t>(777, samples.size() - at);
        ASSERT_TRUE(writer.Write(samples.data() + at, n)) << "at " << at;
    }
    EXPECT_EQ(writer.SamplesWritten(), samples.size());
    EXPECT_FALSE(fs::exists(Target)) << "no file under the name before Finish";
    ASSERT_TRUE(writer.Finish()) << std::strerror(errno);

    const std::vector<std::uint8_t> file = ReadAll(Target);
    // EXPECT_TRUE on == is used rather than EXPECT_EQ, so that a mismatch does not print two
    // 400044-byte vectors.
    EXPECT_TRUE(file == WavBytes(samples.data(), samples.size(), AudioRate, 2));
    EXPECT_EQ(Entries(Folder.Path), std::set<std::string>{"song.wav"}) << "no temporary file left";
    struct stat st;
    ASSERT_EQ(stat(Target.c_str(), &st), 0);
    // Masking with 07777 also takes in the setuid, setgid and sticky bits, so these must be clear.
    // With a umask of 022, the expected mode is 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~CurrentUmask()) << "the mode of any new file";

    // The project's reader, at the device's own format: only the scale changes.
    const auto decoded = DecodeWave(file.data(), file.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Samples.size(), samples.size());
    // Only every 997th sample is checked. The divisor maps -32768 to exactly -1.0f.
    for (std::size_t i = 0; i < samples.size(); i += 997)
        EXPECT_FLOAT_EQ(decoded->Samples[i], samples[i] / 32768.0f) << "sample " << i;
}

TEST_F(WavFileWriterTest, ReplacesAnEarlierFileOnlyAtFinish)
{
    WriteText(Target, "earlier");
    const std::int16_t samples[] = {5, 6};
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open(Target.string(), 8000, 1));
    ASSERT_TRUE(writer.Write(samples, 2));
    EXPECT_EQ(ReadText(Target), "earlier") << "while the write goes on";
    // The two entries are the earlier song.wav and the writer's temporary file.
    EXPECT_EQ(Entries(Folder.Path).size(), 2u) << "the temporary file sits beside the target";
    ASSERT_TRUE(writer.Finish());
    EXPECT_TRUE(ReadAll(Target) == WavBytes(samples, 2, 8000, 1));
    EXPECT_EQ(Entries(Folder.Path), std::set<std::string>{"song.wav"});

    // A name without a folder is in the current one.
    ASSERT_TRUE(writer.Open("plain.wav", 8000, 1)) << "the writer opens again after Finish";
    ASSERT_TRUE(writer.Finish());
    // Nothing was written, so the file is the 44-byte header alone.
    EXPECT_EQ(ReadAll(Folder.Path / "plain.wav").size(), 44u);
}

TEST_F(WavFileWriterTest, AnAbandonedWriteLeavesTheEarlierFileAndNoTemporaryFile)
{
    // Each pass rewrites the earlier file, so both ways of giving up start from the same state.
    for (const bool byDestructor : {false, true}) {
        const char* how = byDestructor ? "destroyed unfinished" : "Abandon";
        WriteText(Target, "earlier");
        const std::vector<std::int16_t> samples = Ramp(100000);
        {
            WavFileWriter writer;
            ASSERT_TRUE(writer.Open(Target.string(), 8000, 1)) << how;
            ASSERT_TRUE(writer.Write(samples.data(), samples.size())) << how;
            if (!byDestructor) {
                writer.Abandon();
                // Abandon resets the count and closes the write, so Finish has nothing open and
                // fails with EBADF.
                EXPECT_EQ(writer.SamplesWritten(), 0u) << how;
                EXPECT_FALSE(writer.Finish()) << how << ": nothing left to finish";
                EXPECT_EQ(errno, EBADF) << how;
            }
        }
        // When byDestructor is set, the writer's destructor ran at the closing brace above with
        // the write still unfinished.
        EXPECT_EQ(ReadText(Target), "earlier") << how;
        EXPECT_EQ(Entries(Folder.Path), std::set<std::string>{"song.wav"}) << how;
    }
}

TEST_F(WavFileWriterTest, OpenRefusesWhatItCannotWrite)
{
    WriteText(Folder.Path / "file", "x");
    fs::create_directory(Folder.Path / "folder");
    struct Case {
        const char* Name;
        std::string Path;
        int Rate, Channels;
        int Errno;
    } cases[] = {
        {"missing folder", (Folder.Path / "none" / "a.wav").string(), 8000, 1, ENOENT},
        {"a file as the folder", (Folder.Path / "file" / "a.wav").string(), 8000, 1, ENOTDIR},
        {"a folder as the target", (Folder.Path / "folder").string(), 8000, 1, EISDIR},
        {"a folder's name", (Folder.Path / "folder").string() + "/", 8000, 1, EISDIR},
        {"empty name", "", 8000, 1, ENOENT},
        {"rate 0", Target.string(), 0, 1, EINVAL},
        {"no channels", Target.string(), 8000, 0, EINVAL},
    };
    for (const Case& c : cases) {
        WavFileWriter writer;
        // errno is cleared first, so a value left over from an earlier case cannot pass the check.
        errno = 0;
        EXPECT_FALSE(writer.Open(c.Path, c.Rate, c.Channels)) << c.Name;
        EXPECT_EQ(errno, c.Errno) << c.Name << ": " << std::strerror(errno);
        const std::int16_t sample = 0;
        // A refused Open leaves nothing open, and Write fails with EBADF rather than with the Open
        // error.
        EXPECT_FALSE(writer.Write(&sample, 1)) << c.Name;
        EXPECT_EQ(errno, EBADF) << c.Name << ": nothing open";
    }
    // No refused Open left a file or a temporary file behind.
    EXPECT_EQ(Entries(Folder.Path), (std::set<std::string>{"file", "folder"}));
}

TEST_F(WavFileWriterTest, RefusalsThatLoseNothingLeaveTheWriteGoing)
{
    const std::int16_t samples[] = {1, 2, 3, 4};
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open(Target.string(), 8000, 2));
    // Three samples at two channels end in the middle of a frame.
    ASSERT_TRUE(writer.Write(samples, 3));

    // A second Open is refused with EBUSY and does not disturb the write already under way.
    EXPECT_FALSE(writer.Open((Folder.Path / "other.wav").string(), 8000, 2));
    EXPECT_EQ(errno, EBUSY) << "Open while writing";
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(errno, EINVAL) << "Finish on a partial frame";
    struct Case {
        const char* Name;
        std::size_t Count;
    } tooMany[] = {
        {"one frame past the RIFF limit", RiffLimit(2) - 3 + 2},
        {"one sample past the RIFF limit", RiffLimit(2) - 3 + 1},
        {"a count that overflows", std::numeric_limits<std::size_t>::max()},
    };
    // The limit is checked before a sample is read, so a short buffer serves.
    for (const Case& c : tooMany) {
        errno = 0;
        EXPECT_FALSE(writer.Write(samples, c.Count)) << c.Name;
        EXPECT_EQ(errno, EFBIG) << c.Name;
    }
    EXPECT_EQ(writer.SamplesWritten(), 3u) << "no refused sample is taken";

    // The fourth sample completes the frame, so Finish is now accepted.
    ASSERT_TRUE(writer.Write(samples + 3, 1));
    ASSERT_TRUE(writer.Finish()) << std::strerror(errno);
    EXPECT_TRUE(ReadAll(Target) == WavBytes(samples, 4, 8000, 2));
    // The Open that was refused created nothing under its name.
    EXPECT_FALSE(fs::exists(Folder.Path / "other.wav"));
}

TEST_F(WavFileWriterTest, AFailedFinishRemovesItsTemporaryFileAndKeepsTheError)
{
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open(Target.string(), 8000, 1));
    const std::vector<std::int16_t> samples = Ramp(50000);
    ASSERT_TRUE(writer.Write(samples.data(), samples.size()));
    // Something else takes the name meanwhile: a folder no file can be renamed over.
    fs::create_directory(Target);
    errno = 0;
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(errno, EISDIR);
    // The only entry is the folder now named song.wav, because the temporary file was removed at
    // the failure.
    EXPECT_EQ(Entries(Folder.Path), std::set<std::string>{"song.wav"});
    EXPECT_TRUE(fs::is_directory(Target));
    EXPECT_FALSE(writer.Write(samples.data(), 2));
    EXPECT_EQ(errno, EISDIR) << "later calls repeat the failure";

    // Abandon clears the kept error, so the writer can be opened again.
    writer.Abandon();
    fs::remove(Target);
    ASSERT_TRUE(writer.Open(Target.string(), 8000, 1)) << "a fresh start after Abandon";
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(ReadAll(Target).size(), 44u);
}

// A disk that fills mid-write, as a lowered file size limit makes one; the limit and the signal
// it raises are put back when the case ends.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ means a write past the limit fails with EFBIG instead of killing the test.
    // Only the soft limit is lowered, and the hard limit is kept so the old value can be restored.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, FOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the signal handler, so nothing in between can be hit by a
        // default SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }
    // Copying is deleted because a copy would restore the old limit and signal twice.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = SIG_DFL;
};

TEST_F(WavFileWriterTest, AFailedWriteRemovesItsTemporaryFileAndKeepsTheEarlierFile)
{
    WriteText(Target, "earlier");
    const std::vector<std::int16_t> samples = Ramp(4096);
    WavFileWriter writer;
    int error = 0;
    {
        // Each Write is 8192 bytes, so the 100 passes would reach 819200 bytes. The 200000-byte
        // limit is met long before the loop ends.
        const FileSizeLimit limit(200000);
        ASSERT_TRUE(writer.Open(Target.string(), 8000, 1));
        for (int i = 0; i < 100 && error == 0; ++i)
            if (!writer.Write(samples.data(), samples.size()))
                error = errno;
    }
    // The limit's scope has already closed here, so the checks below run with the file size limit
    // restored.
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_EQ(Entries(Folder.Path), std::set<std::string>{"song.wav"}) << "removed at the failure";
    EXPECT_EQ(ReadText(Target), "earlier");
    errno = 0;
    // Finish reports the failure kept from the write and does not touch the earlier file.
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(errno, EFBIG) << "Finish repeats the failure";
    EXPECT_EQ(ReadText(Target), "earlier");
}

}  // namespace
