// Start-up and shutdown: the score file, the display question, wave buffers, missing pictures,
// the star pictures.
#include "tests/game/zq_main_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/audio/mixer.h"
#include "platform/audio/synth_device.h"

using namespace Platform;

namespace StartedGame {
namespace {

// The display question, shown by every start-up after any create message.
const char Question[] = "フルスクリーンモードで起動しますか？（要DirectX）";

// Copies the fixed HighScores array into a vector, so a whole table can be compared in one
// expectation.
std::vector<int> Table(const TForm1& form)
{
    return {std::begin(form.HighScores), std::end(form.HighScores)};
}

// Every test starts from a full set of assets, then removes or overwrites single files before
// StartUp.
class MainStartup : public StartedGameTest {
protected:
    void SetUp() override
    {
        StartedGameTest::SetUp();
        WriteAllAssets();
    }
};

TEST_F(MainStartup, FirstRunUsesDefaultTableAndWritesThirtyTwoBytesAtClose)
{
    StartUp();
    // Without a score file, the create message comes before the display question.
    EXPECT_EQ(Messages(), (std::vector<AnsiString>{CreateMessage, Question}));
    EXPECT_EQ(Table(*Form), (std::vector<int>{7000, 6000, 5000, 4000, 3000, 2000, 1000, 0}));
    EXPECT_FALSE(std::filesystem::exists("ZQ2_sco.dat")) << "the file is only written at close";

    // A negative entry shows that the sign survives the save.
    Form->HighScores[7] = -2;
    CloseWindow();
    // Eight entries of four bytes each, low byte first: 7000 is 0x1B58, stored as 58 1B 00 00, and
    // the -2 set above ends the file as FE FF FF FF.
    const std::vector<std::uint8_t> expected = {
        0x58, 0x1B, 0, 0, 0x70, 0x17, 0, 0, 0x88, 0x13, 0, 0, 0xA0, 0x0F, 0,    0,
        0xB8, 0x0B, 0, 0, 0xD0, 0x07, 0, 0, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadBytes("ZQ2_sco.dat"), expected);
    EXPECT_FALSE(std::filesystem::exists("ZQ2_sco.dat.tmp"));
    EXPECT_EQ(Messages().size(), 2u) << "a successful save shows nothing";
}

TEST_F(MainStartup, SavedTableIsReadBackAsIs)
{
    // Unsorted and negative values are kept as stored, so the load neither sorts nor checks them.
    WriteScores({5, 900000, -7, 3, 2, 1, 0, 123456});
    StartUp();
    EXPECT_EQ(Messages(), (std::vector<AnsiString>{Question}));
    EXPECT_EQ(Table(*Form), (std::vector<int>{5, 900000, -7, 3, 2, 1, 0, 123456}));
    Form->HighScores[2] = 4500;
    CloseWindow();
    // The first form is destroyed before the second start-up, so only one window exists at a time.
    Form.reset();
    StartUp();
    EXPECT_EQ(Table(*Form), (std::vector<int>{5, 900000, 4500, 3, 2, 1, 0, 123456}));
}

TEST_F(MainStartup, LinkedScoreFileIsReplacedWhereTheLinkPoints)
{
    std::filesystem::create_directory("saves");
    WriteScores({1, 2, 3, 4, 5, 6, 7, 8});
    std::filesystem::rename("ZQ2_sco.dat", "saves/table.dat");
    // ZQ2_sco.dat becomes a link to saves/table.dat, which is where the scores really live.
    std::filesystem::create_symlink("saves/table.dat", "ZQ2_sco.dat");
    StartUp();
    EXPECT_EQ(Table(*Form), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    Form->HighScores[0] = 99;
    CloseWindow();
    // The save leaves the link in place and writes the new first entry, 99, into the file the link
    // points to.
    EXPECT_TRUE(std::filesystem::is_symlink("ZQ2_sco.dat"));
    const std::vector<std::uint8_t> bytes = ReadBytes("saves/table.dat");
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 99);
    EXPECT_FALSE(std::filesystem::exists("saves/table.dat.tmp"));
}

TEST_F(MainStartup, ShortFileLeavesUncoveredEntriesZero)
{
    // 10 bytes: two whole entries and half of the third.
    WriteScores({1234, -1});
    {
        std::FILE* f = std::fopen("ZQ2_sco.dat", "ab");
        std::fputc(0x7F, f);
        std::fputc(0x01, f);
        std::fclose(f);
    }
    StartUp();
    // The two trailing bytes of the third entry are ignored, so that entry and every later one
    // stay 0.
    EXPECT_EQ(Table(*Form), (std::vector<int>{1234, -1, 0, 0, 0, 0, 0, 0}));
}

// Permission bits do not bind the superuser, so the read-only case runs as an ordinary user in a
// child process when the tests run as root.
TEST_F(MainStartup, ReadOnlyScoreFileCountsAsMissingAndIsNotOverwritten)
{
    WriteScores({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(chmod("ZQ2_sco.dat", 0444), 0);
    const std::vector<std::uint8_t> before = ReadBytes("ZQ2_sco.dat");
    // The scenario returns a bool instead of using EXPECT, because a failure recorded in the
    // forked child would never reach the parent's results.
    auto scenario = [this] {
        StartUp();
        // Loaded means the read-only file was treated as absent: the create message came first and
        // the default table's 7000 heads the table.
        const bool loaded = Messages().front() == CreateMessage && Table(*Form)[0] == 7000;
        CloseWindow();
        const bool reported = Messages().back() == SaveFailedMessage;
        return loaded && reported;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(scenario());
    } else {
        // Opening the folder to everyone lets the unprivileged child create files there, so only
        // the score file's own mode stands in its way.
        ASSERT_EQ(chmod(Folder->Path.c_str(), 0777), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is dropped before the user, because after setuid the process can no longer
            // change its group; _exit skips the test framework's exit handlers in the child.
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && scenario() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // In both branches the file's bytes must be unchanged.
    EXPECT_EQ(ReadBytes("ZQ2_sco.dat"), before);
}

TEST_F(MainStartup, WindowModeAndFullScreenDifferOnlyInTheDisplay)
{
    StartUp(mrNo);
    EXPECT_EQ(Form->BorderStyle(), bsDialog);
    EXPECT_EQ(Form->ClientWidth(), 400);
    EXPECT_EQ(Form->ClientHeight(), 300);
    EXPECT_EQ(Form->DirectDrawObject, nullptr);
    EXPECT_EQ(Form->Caption, "ZQ-2");
    EXPECT_EQ(Form->Cursor, crNone);
    // The window-mode table is kept so it can be compared with the full-screen one after that
    // window closes.
    const std::vector<int> windowTable = Table(*Form);
    CloseWindow();
    Form.reset();

    StartUp(mrYes);
    EXPECT_EQ(Form->BorderStyle(), bsNone);
    EXPECT_EQ(Form->Width(), 408);
    EXPECT_EQ(Form->Height(), 327);
    ASSERT_NE(Form->DirectDrawObject, nullptr);
    EXPECT_TRUE(Platform::HeadlessWindows().FullScreen);
    EXPECT_EQ(Form->Phase, gpTitle);
    EXPECT_EQ(Form->CosTable[8], -15);
    CloseWindow();
    // Closing the full-screen window releases the DirectDraw object and leaves full screen.
    EXPECT_EQ(Form->DirectDrawObject, nullptr);
    EXPECT_FALSE(Platform::HeadlessWindows().FullScreen);
    EXPECT_EQ(Table(*Form), windowTable);
}

TEST_F(MainStartup, WaveBuffersHoldFixedCountsZeroFilledOrCut)
{
    // The expected sizes come from the same layout the asset writer uses.
    constexpr int WaveSize1 = ZqLayout::ShotSound.Bytes;
    constexpr int WaveSize2 = ZqLayout::ShipHitSound.Bytes;
    constexpr int WaveSize3 = ZqLayout::ShooterHitSound.Bytes;
    constexpr int WaveSize4 = ZqLayout::BonusHitSound.Bytes;
    // The file holds 100 bytes while the buffer holds WaveSize1, so bytes 100 onwards must be
    // zero.
    WriteBytes("wav/01.wav", 100, 0xAB);              // short
    WriteBytes("wav/03.wav", WaveSize3 + 500, 0xCD);  // long
    StartUp();
    EXPECT_EQ(Form->WaveBuffer1[0], 0xAB);
    EXPECT_EQ(Form->WaveBuffer1[99], 0xAB);
    EXPECT_EQ(Form->WaveBuffer1[100], 0);
    EXPECT_EQ(Form->WaveBuffer1[WaveSize1 - 1], 0);
    // The second sound's file is WaveSize2 bytes of 2, and the buffer holds one more byte that
    // stays zero.
    EXPECT_EQ(Form->WaveBuffer2[WaveSize2 - 1], 2);
    EXPECT_EQ(Form->WaveBuffer2[WaveSize2], 0);
    // The 500 extra bytes of the long file are cut off at WaveSize3.
    EXPECT_EQ(Form->WaveBuffer3[WaveSize3 - 1], 0xCD);
    EXPECT_EQ(Form->WaveBuffer3[WaveSize3], 0) << "the trailing zero survives a long file";
    EXPECT_EQ(Form->WaveBuffer4[WaveSize4 - 1], 4);
    // Only the create message and the display question appear; files of the wrong size raise no
    // wave message.
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(MainStartup, MissingWavesAreReportedOnceEachAndCloseTheWindow)
{
    std::filesystem::remove_all("wav");
    StartUp();
    const std::vector<AnsiString> texts = Messages();
    // Seven texts: the create message, the display question, the tune's load error, and one wave
    // message for each of the four sounds.
    ASSERT_EQ(texts.size(), 7u);
    // Without its tune the music reports the load error and stays off; the start-up goes on.
    EXPECT_EQ(texts[2],
              "TVantrelMidi エラー\n\nMIDIの読み込みに失敗しました。\nファイル名：wav\\bgm.mid");
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(texts[i], WaveMessage);
    }
    // The start-up still ran to its end, and the close requests saved the scores.
    EXPECT_EQ(Form->Phase, gpTitle);
    EXPECT_EQ(Form->I0->Canvas->Pixels[0][0], clBlack);
    // A full 32-byte table shows that the close ran after the start-up.
    EXPECT_EQ(ReadBytes("ZQ2_sco.dat").size(), 32u);
}

// A desktop without a soundfont: the library keeps quiet, the game says why once in English on
// standard error, the dialog shows the library's message, and the start-up goes on without music.
TEST_F(MainStartup, MissingSoundFontIsSaidOnceInEnglishAndTheGameRunsOn)
{
    // Without the capture device the game must open a real output, and its only soundfont
    // candidate does not exist.
    Platform::SetMidiOutDevice(nullptr);
    Platform::SetSoundFontCandidates({"/nonexistent/gm.sf2"});
    testing::internal::CaptureStderr();
    StartUp();
    const std::string said = testing::internal::GetCapturedStderr();
    // The candidates are restored before the ASSERT below, which could otherwise return with them
    // still set.
    Platform::SetSoundFontCandidates({});
    EXPECT_EQ(said,
              "no MIDI output could be opened: no soundfont found (tried /nonexistent/gm.sf2)\n");
    const std::vector<AnsiString> texts = Messages();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "TVantrelMidi エラー\n\nMidiOutの作成に失敗しました。");
    EXPECT_FALSE(Form->Vtmid->Playing());
    EXPECT_EQ(Form->Phase, gpTitle);
}

// Without a sound card the first one to ask for the device (here the first effect) finds it
// missing; the game says so once, however many effects follow.
TEST_F(MainStartup, MissingAudioDeviceIsSaidOnceHoweverManyEffectsPlay)
{
    // An unknown SDL driver name makes opening the audio device fail; clearing the audio output
    // and the wave player makes the game try to open the device itself.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Platform::SetAudioOutput(nullptr);
    Platform::SetWavePlayer(nullptr);
    testing::internal::CaptureStderr();
    StartUp();
    // Three shot effects, each one a chance for the message to repeat.
    for (int shot = 0; shot < 3; ++shot) {
        Form->SoundRequest = srShot;
        Form->PlaySoundRequest();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    Platform::SetAudioOutput(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    // rfind from position 0 checks for a prefix.
    EXPECT_EQ(said.rfind("no audio device: ", 0), 0u) << said;
    // Exactly one line of output, however many effects were requested.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(MainStartup, MissingPictureIsNamedOnceAndClosesAfterStartUp)
{
    std::filesystem::remove("bmp/80_07.bmp");
    std::filesystem::remove("bmp/Spa8.bmp");
    StartUp();
    const std::vector<AnsiString> texts = Messages();
    ASSERT_EQ(texts.size(), 3u);
    // Only the stored list's file is named, and it comes before the create message; the missing
    // sprite adds no text.
    EXPECT_NE(texts[0].find("bmp\\Spa8.bmp"), AnsiString::npos) << texts[0];
    EXPECT_EQ(texts[1], CreateMessage);
    EXPECT_EQ(texts[2], Question);
    // The other sprites keep their numbers.
    EXPECT_EQ(Form->IL80->Count(), ZqLayout::Sprites80.Count);
    EXPECT_EQ(Form->IL96->Count(), ZqLayout::Sprites96.Count);
    EXPECT_EQ(Form->IL24->Count(), ZqLayout::Sprites24.Count);
    EXPECT_EQ(ReadBytes("ZQ2_sco.dat").size(), 32u) << "closed after the start-up";
}

TEST_F(MainStartup, StoredListsHoldTheirImagesInOrder)
{
    StartUp();
    const struct {
        TImageList* List;
        int Count, Id;
    } lists[] = {
        {Form->Font0, ZqLayout::GlyphStrip.Count, 0}, {Form->ISC, ZqLayout::LabelStrip.Count, 1},
        {Form->Spa8, ZqLayout::SparkStrip.Count, 2},  {Form->Font2, ZqLayout::DigitStrip.Count, 3},
        {Form->ILT, ZqLayout::LogoStrip.Count, 4},    {Form->IL96, ZqLayout::Sprites96.Count, 5},
        {Form->IL80, ZqLayout::Sprites80.Count, 6},   {Form->IL24, ZqLayout::Sprites24.Count, 7}};
    for (const auto& l : lists) {
        ASSERT_EQ(l.List->Count(), l.Count) << "list " << l.Id;
        TBitmap image;
        // The last image is checked because it is only right if every earlier cell was cut at the
        // right width; for IL80 it must be MarkColour(6, Count - 1).
        const int last = l.Count - 1;
        l.List->GetBitmap(last, &image);
        EXPECT_EQ(image.Canvas->Pixels[1][1], MarkColour(l.Id, last)) << "list " << l.Id;
    }
}

TEST_F(MainStartup, OversizedSpriteFileStillFillsOnlyItsOwnSlot)
{
    // List id 9 belongs to no real list, so its colours cannot come from another file.
    WriteSolidStrip("bmp/80_02.bmp", 80, 80, 2, 9);  // two images wide
    StartUp();
    ASSERT_EQ(Form->IL80->Count(), ZqLayout::Sprites80.Count);
    TBitmap image;
    // Slot 2 gets only the file's first cell, MarkColour(9, 0), and slot 3 still holds its own
    // sprite, MarkColour(6, 3).
    Form->IL80->GetBitmap(2, &image);
    EXPECT_EQ(image.Canvas->Pixels[1][1], MarkColour(9, 0));
    Form->IL80->GetBitmap(3, &image);
    EXPECT_EQ(image.Canvas->Pixels[1][1], MarkColour(6, 3));
}

TEST_F(MainStartup, BlackIsTransparentInSpritesAndStoredLists)
{
    // Left half black in a sprite file and in the first glyph of the stored font.
    for (const char* file : {"bmp/80_04.bmp", "bmp/Font0.bmp"}) {
        TBitmap picture;
        picture.LoadFromFile(file);
        picture.Canvas->Brush->Color = clBlack;
        // Columns 0 to 7 become black, and the rest keeps its mark colour.
        picture.Canvas->FillRect(Rect(0, 0, 8, picture.Height));
        picture.SaveToFile(file);
    }
    StartUp();
    const struct {
        TImageList* List;
        int Index;
        TColor Opaque;
    } cases[] = {{Form->IL80, 4, MarkColour(6, 4)}, {Form->Font0, 0, MarkColour(0, 0)}};
    for (const auto& c : cases) {
        ClearSurface();
        // ClearSurface leaves the brush clear; setting it back to solid makes this fill paint the
        // surface white.
        Form->I1->Canvas->Brush->Style = bsSolid;
        Form->I1->Canvas->FillRect(Rect(0, 0, 400, 300));  // white
        c.List->Draw(Form->I1->Canvas, 100, 100, c.Index);
        // With the image drawn at (100, 100), x 103 lies in the black columns and must show the
        // white beneath, while x 110 lies in the coloured part.
        EXPECT_EQ(Form->I1->Canvas->Pixels[103][103], clWhite) << "image " << c.Index;
        EXPECT_EQ(Form->I1->Canvas->Pixels[110][103], c.Opaque) << "image " << c.Index;
    }
}

// Pixels of a picture as one vector, to compare two runs.
std::vector<std::uint32_t> PictureOf(TImageList* list)
{
    TBitmap image;
    list->GetBitmap(0, &image);
    return image.Buffer().Pixels;
}

// The game's generator with a different seed each run, however fast the runs follow each other.
class CountingSeeds : public ZqRandom::RandomSource {
public:
    explicit CountingSeeds(std::uint32_t salt) : FSalt(salt) {}
    void Seed(std::uint32_t seed) override
    {
        Seeds.push_back(seed);
        FEngine.seed(seed + FSalt);
    }
    // Shifting out the lowest bit leaves 31 bits, so the result is never negative.
    int Next() override { return static_cast<int>(FEngine() >> 1); }
    std::vector<std::uint32_t> Seeds;

private:
    std::uint32_t FSalt;
    std::mt19937 FEngine;
};

TEST_F(MainStartup, ForegroundStarsRepeatBackgroundStarsDoNot)
{
    std::vector<std::uint32_t> layers[2];
    std::vector<std::uint32_t> fields[2];
    for (int run = 0; run < 2; ++run) {
        // The salt is 0 in the first run and 7919 in the second.
        CountingSeeds source(static_cast<std::uint32_t>(run) * 7919u);
        ZqRandom::SetRandomSource(&source);
        StartUp();
        // The source lives only inside the loop body, so it is removed before it goes out of
        // scope.
        ZqRandom::SetRandomSource(nullptr);
        ASSERT_EQ(source.Seeds.size(), 1u) << "seeded once";
        // The foreground layer must not depend on the generator, while the background field must.
        layers[run] = PictureOf(Form->IL400);
        const auto& pixels = Form->I0->Picture->Buffer().Pixels;
        fields[run] = pixels;
        // Both halves of the background are the same picture.
        ASSERT_EQ(pixels.size(), 400u * 600u);
        EXPECT_TRUE(
            std::equal(pixels.begin(), pixels.begin() + 400 * 300, pixels.begin() + 400 * 300));
        int stars = 0;
        // Non-zero pixels in the upper half count as stars; between 101 and 120 are expected.
        for (std::size_t i = 0; i < 400 * 300; ++i) {
            stars += pixels[i] != 0;
        }
        EXPECT_GT(stars, 100);
        EXPECT_LE(stars, 120);
        Form.reset();
    }
    EXPECT_EQ(layers[0], layers[1]);
    EXPECT_NE(fields[0], fields[1]);
    int yellow = 0;
    int aqua = 0;
    for (std::uint32_t p : layers[0]) {
        yellow += p == static_cast<std::uint32_t>(clYellow);
        aqua += p == static_cast<std::uint32_t>(clAqua);
    }
    // The foreground layer has more than 70 stars in yellow or aqua, and both colours appear.
    EXPECT_GT(yellow + aqua, 70);
    EXPECT_GT(yellow, 0);
    EXPECT_GT(aqua, 0);
}

}  // namespace
}  // namespace StartedGame
