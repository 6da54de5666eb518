#include "tools/vtplay/render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "library/midi/vtmidi_render.h"
#include "library/support/vterrors.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wav_writer.h"
#include "tools/vtplay/error_text.h"
#include "tools/vtplay/songs.h"
#include "tools/vtplay/terminal.h"

namespace VtPlay {

using namespace VantrelMidiSystem;
using VantrelSystem::EVtMidi;
namespace VtErrorText = VantrelSystem::VtErrorText;

namespace {
constexpr const char* StandardOutput = "standard output";
constexpr std::size_t RiffSizeAt = 4;
constexpr std::size_t DataSizeAt = 40;
constexpr std::size_t HeaderBytes = 44;

void WriteAll(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            if (QuitRequested())
                throw EVtMidi(VtErrorText::Cancelled);
            continue;
        }
        if (n <= 0)
            throw EVtMidi(VtErrorText::WriteFailed + StandardOutput);
        done += static_cast<std::size_t>(n);
    }
}

void PutLe32(std::uint8_t* p, std::uint64_t value)
{
    const auto v = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A pipe cannot be rewound: the header goes out first with the largest sizes a RIFF file can
// state, as streaming tools write it, and readers take the data to the end of the stream. When
// standard output is a file, the true sizes are written over them at the end.
void RenderToStandardOutput(const std::string& song, const TRenderOptions& options)
{
    const off_t start = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    std::vector<std::uint8_t> header =
        Platform::WavBytes(nullptr, 0, Platform::AudioRate, Platform::AudioChannels);
    PutLe32(header.data() + RiffSizeAt, 0xFFFFFFFFu);
    PutLe32(header.data() + DataSizeAt, 0xFFFFFFFFu);
    WriteAll(header.data(), header.size());
    std::uint64_t dataBytes = 0;
    RenderSongTo(song, options, [&](const std::int16_t* samples, std::size_t count) {
        // Little-endian whatever the machine: the bytes of a wave image without its header.
        const std::vector<std::uint8_t> image =
            Platform::WavBytes(samples, count, Platform::AudioRate, Platform::AudioChannels);
        WriteAll(image.data() + HeaderBytes, image.size() - HeaderBytes);
        dataBytes += image.size() - HeaderBytes;
    });
    if (start < 0)
        return;
    PutLe32(header.data() + RiffSizeAt, dataBytes + HeaderBytes - 8);
    PutLe32(header.data() + DataSizeAt, dataBytes);
    if (pwrite(STDOUT_FILENO, header.data(), header.size(), start) !=
        static_cast<ssize_t>(header.size()))
        throw EVtMidi(VtErrorText::WriteFailed + StandardOutput);
}

int Interrupted()
{
    return 128 + QuitSignal();
}
}  // namespace

int RenderToWav(const Options& options)
{
    const std::string& file = options.Files[0];
    std::vector<std::uint8_t> bytes;
    int error = 0;
    const ReadResult read = ReadWholeFile(file, bytes, error);
    if (read == ReadResult::Interrupted)
        return Interrupted();
    if (read != ReadResult::Read) {
        std::fprintf(stderr, "vtplay: %s\n", ReadErrorLine(file, read, error).c_str());
        return 1;
    }
    TRenderOptions render{options.Loop, options.FadeMs, &QuitFlag()};
    try {
        // Checked here so that errors name the file; the renderer loads by name, so a FIFO or
        // standard input, which can be read only once, goes to it as a copy.
        TVantrelMidiData check;
        check.LoadFromMemory(bytes.data(), bytes.size(), file == "-" ? "standard input" : file);
        struct stat info {};
        const bool regular = file != "-" && stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        std::unique_ptr<SongCopy> copy;
        if (!regular)
            copy = std::make_unique<SongCopy>(bytes);
        const std::string& song = copy ? copy->Path() : file;
        if (options.RenderTo == "-")
            RenderToStandardOutput(song, render);
        else
            RenderSongToWav(song, options.RenderTo, render);
    } catch (const EVtMidi& e) {
        if (e.Kind() == VantrelSystem::TVtMidiErrorKind::Cancelled)
            return Interrupted();
        std::fprintf(stderr, "vtplay: %s\n", ErrorLine(e).c_str());
        return 1;
    } catch (const Platform::Exception& e) {
        std::fprintf(stderr, "vtplay: %s\n", ErrorLine(e).c_str());
        return 1;
    }
    return 0;
}

}  // namespace VtPlay
