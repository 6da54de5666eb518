// A render stopped through its cancel flag: it ends at once with the library's error, and a WAV
// render leaves the target as it was before, with no temporary file beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/midi/vtmidi_render.h"
#include "library/support/vterrors.h"
#include "tests/midi/smf_builder.h"

using namespace VantrelMidiSystem;
using SmfBuilder::Track;
using VantrelSystem::TVtMidiErrorKind;
namespace fs = std::filesystem;

namespace {

// Ten minutes of one held note: far longer than any test waits.
SmfBuilder::Bytes LongSong()
{
    return SmfBuilder::File(
        0, 480, {Track().Event(0, {0x90, 60, 100}).Event(480 * 2 * 600, {0x80, 60, 0}).End()});
}

std::string ReadText(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

TEST(RenderCancel, StopsAtTheNextBlockWithTheCancelledError)
{
    SmfBuilder::TempFile song(LongSong());
    std::atomic<bool> cancel{false};
    TRenderOptions options;
    options.Cancel = &cancel;
    std::size_t samples = 0;
    try {
        RenderSongTo(song.Path(), options, [&](const std::int16_t*, std::size_t count) {
            samples += count;
            cancel = true;
        });
        ADD_FAILURE() << "the render ran on after the flag was set";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::Cancelled);
        EXPECT_EQ(e.Reason(), "render cancelled");
    }
    // One 10 ms block is 441 stereo frames: the flag is read before the next one.
    EXPECT_LE(samples, 441u * 2);
}

TEST(RenderCancel, AnInterruptedWaveFileLeavesTheEarlierFileAndNoTemporaryOne)
{
    SmfBuilder::TempFile song(LongSong());
    const std::string wav = song.Dir() + "/out.wav";
    std::ofstream(wav) << "the earlier render";
    std::atomic<bool> cancel{false};
    TRenderOptions options;
    options.Cancel = &cancel;
    // Cancelled from another thread once the temporary file is being written.
    std::thread canceller([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& entry : fs::directory_iterator(song.Dir())) {
                const std::string name = entry.path().filename().string();
                if (name != "out.wav" && name != "song.mid" && entry.file_size() > 0) {
                    cancel = true;
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel = true;
    });
    try {
        RenderSongToWav(song.Path(), wav, options);
        ADD_FAILURE() << "the render finished";
    } catch (const VantrelSystem::EVtMidi& e) {
        EXPECT_EQ(e.Kind(), TVtMidiErrorKind::Cancelled);
    }
    canceller.join();
    EXPECT_EQ(ReadText(wav), "the earlier render");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(song.Dir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.wav", "song.mid"}));
}

}  // namespace
