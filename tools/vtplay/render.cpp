/*
 * Renders the first named file to a WAV file or to standard output. The song is read whole and
 * checked once in memory, so that errors name the file. It is then handed to the renderer by path,
 * through a temporary SongCopy when the path cannot be read again. A quit signal reaches the
 * renderer and the writer through QuitFlag, and every path that ends because of it returns 128
 * plus the signal.
 */
#include "tools/vtplay/render.h"

#include <sys/stat.h>
#include <unistd.h>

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

int Interrupted()
{
    // This follows the shell's convention for a death by signal: SIGINT (2), for example, gives
    // 130.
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
    // The quit flag's address lets the renderer stop mid-song; it reports that stop as a Cancelled
    // error.
    const TRenderOptions render{options.Loop, options.FadeMs, &QuitFlag(), SynthOptions(options)};
    try {
        // Checked here so that errors name the file; the renderer loads by name, so a FIFO or
        // standard input, which can be read only once, goes to it as a copy.
        TVantrelMidiData check;
        check.LoadFromMemory(bytes.data(), bytes.size(), file == "-" ? "standard input" : file);
        struct stat info {};
        // stat follows the named path, so a FIFO or a device fails S_ISREG and goes to the
        // renderer as a copy.
        const bool regular = file != "-" && stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        std::unique_ptr<SongCopy> copy;
        if (!regular)
            copy = std::make_unique<SongCopy>(bytes);
        const std::string& song = copy ? copy->Path() : file;
        // The song as the user named it, not its copy, is what the output must not be.
        const std::vector<std::string> inputs = RenderInputs(file == "-" ? song : file);
        const bool toStdout = options.RenderTo == "-";
        const std::string out = toStdout ? StandardOutput : options.RenderTo;
        Platform::WavFileWriter writer(&QuitFlag());
        const bool opened =
            toStdout
                ? writer.OpenStream(STDOUT_FILENO, options.Rate, Platform::AudioChannels, inputs)
                : writer.Open(out, options.Rate, Platform::AudioChannels, inputs);
        if (!opened) {
            // A quit signal that broke the open is reported as an interruption, not as a write
            // failure.
            if (errno == EINTR && QuitRequested())
                return Interrupted();
            throw EVtMidi(VtErrorText::WriteFailed + out, writer.FailureCause());
        }
        // copy lives until the end of the try block, so the temporary file outlasts the render and
        // is removed afterwards, also when an exception leaves the block.
        RenderSongToWav(song, writer, out, render);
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
