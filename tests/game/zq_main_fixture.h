// A headless main window in a scratch folder holding generated picture and sound files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/zq_main.h"
#include "platform/audio/midiout.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"
#include "tests/doubles/platform_doubles.h"
#include "tests/doubles/scratch_folder.h"

using namespace Platform;

namespace StartedGame {

// The start-up's and the close's message texts.
inline constexpr char CreateMessage[] = "ZQ2_sco.dat を作成します。";
inline constexpr char SaveFailedMessage[] = "ZQ2_sco.dat へのアクセスに失敗しました。";
inline constexpr char WaveMessage[] = "waveファイルがありません（または損傷しています）";

// The colour that marks image `index` of a generated list with id `list`: every image is one
// solid colour, so a pixel tells which image was drawn there.
inline TColor MarkColour(int list, int index)
{
    return RGB(list * 16 + 8, index + 1, 200);
}

void WriteSolidStrip(const std::string& file, int width, int height, int images, int list);
void WriteBytes(const std::string& file, std::size_t count, std::uint8_t fill);
std::vector<std::uint8_t> ReadBytes(const std::string& file);
void WriteScores(const std::vector<std::int32_t>& values);

class StartedGameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // All picture and sound files a start-up reads; the wave files exactly their sizes.
    void WriteAllAssets();
    // Constructs the window and runs its creation handler, answering the full-screen question.
    void StartUp(int answer = mrNo);
    void CloseWindow();
    void RunFrames(int frames);
    void ClearSurface();
    // Dialog texts shown so far.
    std::vector<AnsiString> Messages() const;

    std::optional<Doubles::ScratchFolder> Folder;
    // Every reading one millisecond on, so the frame wait ends without a real clock.
    Doubles::SteppingClock Clock{1, 1000};
    Doubles::SilentWavePlayer Waves;
    Platform::CaptureMidiDevice Music;
    std::unique_ptr<TForm1> Form;
};

}  // namespace StartedGame
