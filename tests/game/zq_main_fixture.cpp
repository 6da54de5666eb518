/*
 * Sets up a started main window for tests that run without a display. StartedGameTest::SetUp puts
 * a stepping clock, a silent wave player and a capturing MIDI device into the platform layer, and
 * TearDown removes them again. WriteAllAssets writes every picture and sound file under bmp and
 * wav, with each image in one solid MarkColour, so a single pixel tells which list and index was
 * drawn. StartUp must come after SetUp: it queues the answer to the display question, then builds
 * the form and runs its creation handler; RunFrames, CloseWindow, ClearSurface and Messages then
 * act on that form.
 */
#include "tests/game/zq_main_fixture.h"

#include <filesystem>
#include <fstream>

using namespace Platform;

namespace StartedGame {

// Fills cell i, from x i*width to (i+1)*width, with MarkColour(list, i); with width 8 and images 3
// the bitmap is 24 wide and cell 2 starts at x 16.
void WriteSolidStrip(const std::string& file, int width, int height, int images, int list)
{
    TBitmap bitmap;
    bitmap.SetSize(width * images, height);
    for (int i = 0; i < images; ++i) {
        bitmap.Canvas->Brush->Color = MarkColour(list, i);
        bitmap.Canvas->Brush->Style = bsSolid;
        bitmap.Canvas->FillRect(Rect(i * width, 0, (i + 1) * width, height));
    }
    bitmap.SaveToFile(file);
}

// Only the file's length and byte value matter to the tests; a count of zero leaves an empty file.
void WriteBytes(const std::string& file, std::size_t count, std::uint8_t fill)
{
    std::ofstream out(file, std::ios::binary);
    const std::vector<char> bytes(count, static_cast<char>(fill));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, because the stream's buffer yields no
// characters.
std::vector<std::uint8_t> ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each value becomes four bytes, low byte first, so -2 is FE FF FF FF; fewer than eight values
// make a short file.
void WriteScores(const std::vector<std::int32_t>& values)
{
    std::ofstream out("ZQ2_sco.dat", std::ios::binary);
    for (std::int32_t v : values) {
        // Shifting the unsigned copy keeps the bytes of negative values well defined.
        const auto u = static_cast<std::uint32_t>(v);
        const char bytes[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
        out.write(bytes, 4);
    }
}

void StartedGameTest::SetUp()
{
    Folder.emplace("zq_started_game");
    Platform::UseHeadless();
    Platform::HeadlessDialogs().Answers.clear();
    Platform::HeadlessDialogs().Shown.clear();
    Platform::SetClockSource(&Clock);
    Platform::SetWavePlayer(&Waves);
    // The music goes to a capture device, and no playback thread moves the clock with its sleeps.
    Platform::SetMidiOutDevice(&Music);
    // With manual cycles the play thread only moves when Cycle is called, as StartUp does.
    VantrelMidiSystem::TVantrelMidiPlayThread::SetManualCycles(true);
    ZqRandom::SetRandomSource(nullptr);
    LastFrameTime = 0;
}

// The form is destroyed first, while the doubles it was created with are still installed; the
// scratch folder goes last.
void StartedGameTest::TearDown()
{
    Form.reset();
    VantrelMidiSystem::TVantrelMidiPlayThread::SetManualCycles(false);
    Platform::SetMidiOutDevice(nullptr);
    Application->OnIdle = nullptr;
    Platform::SetWavePlayer(nullptr);
    Platform::SetClockSource(nullptr);
    ZqRandom::SetRandomSource(nullptr);
    Folder.reset();
}

void StartedGameTest::WriteAllAssets()
{
    std::filesystem::create_directories("bmp");
    std::filesystem::create_directories("wav");
    // List ids: the stored lists 0 to 4 (Font0, ISC, Spa8, Font2, ILT), then IL96, IL80, IL24.
    int list = 0;
    for (const ZqLayout::StripList& strip : ZqLayout::StripLists)
        WriteSolidStrip("bmp/" + std::string(strip.Name) + ".bmp", strip.Width, strip.Height,
                        strip.Count, list++);
    for (const ZqLayout::SpriteList& sprites : ZqLayout::SpriteLists) {
        for (int n = 0; n < sprites.Count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "bmp/%d_%02d.bmp", sprites.Size, n);
            TBitmap bitmap;
            bitmap.SetSize(sprites.Size, sprites.Size);
            bitmap.Canvas->Brush->Color = MarkColour(list, n);
            bitmap.Canvas->FillRect(Rect(0, 0, sprites.Size, sprites.Size));
            bitmap.SaveToFile(name);
        }
        // Each sprite list takes one id, so 80-pixel sprite 3 is MarkColour(6, 3), which is
        // RGB(104, 4, 200).
        ++list;
    }
    // The first sound is filled with 1, the second with 2 and so on, and the wave buffer tests
    // read these values back.
    int fill = 1;
    for (const ZqLayout::Sound& sound : ZqLayout::Sounds)
        WriteBytes("wav/" + std::string(sound.File), sound.Bytes, fill++);
    // A tune without events: a header and one track holding only its end.
    const char tune[] = "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\4\0\xFF\x2F\0";
    // sizeof counts the literal's terminating zero, which is not part of the tune.
    std::ofstream("wav/bgm.mid", std::ios::binary).write(tune, sizeof tune - 1);
}

void StartedGameTest::StartUp(int answer)
{
    // The answer is queued before construction because the creation handler asks the display
    // question; the default mrNo keeps window mode.
    Platform::HeadlessDialogs().Answers.push_back(answer);
    Form = std::make_unique<TForm1>(nullptr);
    Form->FormCreate(Form.get());
    // Nobody answers a stop without the thread: a 1 ms fade run by hand ends the music, so that
    // closing the form does not wait for an answer.
    if (Form->Vtmid->Playing()) {
        Form->Vtmid->SetFadeOut(1);
        Form->Vtmid->PlayThread()->Cycle();
    }
}

void StartedGameTest::CloseWindow()
{
    bool canClose = true;
    Form->FormCloseQuery(Form.get(), canClose);
    EXPECT_TRUE(canClose);
}

// ASSERT_FALSE returns from this helper at the first frame that reports done, so the remaining
// frames do not run.
void StartedGameTest::RunFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        bool done = true;
        Form->RunFrame(Form.get(), done);
        ASSERT_FALSE(done);
    }
}

// Leaves the brush clear and white, so a caller that wants a solid fill must set the style again.
void StartedGameTest::ClearSurface()
{
    Form->I1->Canvas->Brush->Style = bsSolid;
    Form->I1->Canvas->Brush->Color = clBlack;
    Form->I1->Canvas->FillRect(Rect(0, 0, 400, 300));
    Form->I1->Canvas->Brush->Style = bsClear;
    Form->I1->Canvas->Brush->Color = clWhite;
}

std::vector<AnsiString> StartedGameTest::Messages() const
{
    std::vector<AnsiString> texts;
    for (const auto& shown : Platform::HeadlessDialogs().Shown) {
        texts.push_back(shown.Text);
    }
    return texts;
}

}  // namespace StartedGame
