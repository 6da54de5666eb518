// Whatever a player leaves in the place of a data file — a folder, a FIFO — counts as a missing
// file: reported as one, never a crash or a hang.
#include "tests/game/zq_main_fixture.h"

#include <sys/stat.h>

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

TEST_F(StartedGameTest, AFifoForTheScoreFileCountsAsMissingAndIsLeftAlone)
{
    WriteAllAssets();
    ASSERT_EQ(mkfifo("ZQ2_sco.dat", 0666), 0);
    StartUp();
    EXPECT_EQ(Messages().front(), CreateMessage) << "read as missing, without waiting for a writer";
    CloseWindow();
    EXPECT_EQ(Messages().back(), SaveFailedMessage);
    struct stat st;
    ASSERT_EQ(stat("ZQ2_sco.dat", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace StartedGame
