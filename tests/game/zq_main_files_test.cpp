// Whatever a player leaves in the place of a data file — a folder, a FIFO — counts as a missing
// file: reported as one, never a crash or a hang.
#include "tests/game/zq_main_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

using namespace Platform;

namespace StartedGame {
namespace {

void MakeFolder(const char* path)
{
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

void MakeFifo(const char* path)
{
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path, 0666), 0);
}

struct PlaceCase {
    const char* name;
    const char* path;
    std::function<void(const char*)> make;
    const char* reported;  // a text one of the messages contains
};

class NonRegularFiles : public StartedGameTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(NonRegularFiles, CountAsMissing)
{
    WriteAllAssets();
    WriteScores({7, 6, 5, 4, 3, 2, 1, 0});
    GetParam().make(GetParam().path);
    StartUp();
    bool reported = false;
    for (const AnsiString& text : Messages())
        reported = reported || text.find(GetParam().reported) != AnsiString::npos;
    EXPECT_TRUE(reported) << "no message names " << GetParam().reported;
    CloseWindow();
    EXPECT_EQ(ReadBytes("ZQ2_sco.dat").size(), 32u) << "the close still saved the table";
}

INSTANTIATE_TEST_SUITE_P(
    Places, NonRegularFiles,
    ::testing::Values(PlaceCase{"folder_for_a_sprite", "bmp/80_07.bmp", MakeFolder, "80_07.bmp"},
                      PlaceCase{"fifo_for_a_sprite", "bmp/24_03.bmp", MakeFifo, "24_03.bmp"},
                      PlaceCase{"folder_for_a_wave", "wav/02.wav", MakeFolder, WaveMessage},
                      PlaceCase{"fifo_for_a_wave", "wav/03.wav", MakeFifo, WaveMessage},
                      PlaceCase{"folder_for_the_music", "wav/bgm.mid", MakeFolder, "bgm.mid"},
                      PlaceCase{"fifo_for_the_music", "wav/bgm.mid", MakeFifo, "bgm.mid"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScoreFileCase {
    const char* name;
    std::function<void(const char*)> make;
    std::filesystem::file_type kind;  // what must still stand there after the close
};

// The score file is written at close, so what stands in its place must survive the attempt.
class NonRegularScoreFile : public StartedGameTest,
                            public ::testing::WithParamInterface<ScoreFileCase> {};

TEST_P(NonRegularScoreFile, CountsAsMissingAndIsLeftAsItWas)
{
    WriteAllAssets();
    GetParam().make("ZQ2_sco.dat");
    StartUp();
    EXPECT_EQ(Messages().front(), CreateMessage) << "read as missing, without waiting for a writer";
    EXPECT_EQ(Form->HighScores[0], 7000) << "the default table";
    CloseWindow();
    EXPECT_EQ(Messages().back(), SaveFailedMessage);
    EXPECT_EQ(std::filesystem::symlink_status("ZQ2_sco.dat").type(), GetParam().kind);
    EXPECT_FALSE(std::filesystem::exists("ZQ2_sco.dat.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, NonRegularScoreFile,
    ::testing::Values(ScoreFileCase{"folder", MakeFolder, std::filesystem::file_type::directory},
                      ScoreFileCase{"fifo", MakeFifo, std::filesystem::file_type::fifo}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace StartedGame
