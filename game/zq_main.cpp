// The main window: its design-time layout, the start-up and the shutdown.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "game/zq_main.h"
#include "library/support/vterrors.h"
#include "platform/audio/sdl_output.h"
#include "platform/vcl/dialogs.h"

using namespace Platform;
using namespace ZqLayout;

TForm1* Form1 = nullptr;

namespace {
TImage* MakeImage(TComponent* owner, int width, int height, bool visible)
{
    auto* image = new TImage(owner);
    image->Width = width;
    image->Height = height;
    image->Visible = visible;
    return image;
}

TImageList* MakeSpriteList(TComponent* owner, const SpriteList& sprites)
{
    return new TImageList(owner, sprites.Size, sprites.Size);
}

TImageList* MakeStripList(TComponent* owner, const StripList& strip)
{
    return new TImageList(owner, strip.Width, strip.Height);
}
}  // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), I0(MakeImage(this, ScreenWidth, 2 * ScreenHeight, false)),
      I1(MakeImage(this, ScreenWidth, ScreenHeight, false)),
      I2(MakeImage(this, ScreenWidth, ScreenHeight, true)), IL80(MakeSpriteList(this, Sprites80)),
      Font0(MakeStripList(this, GlyphStrip)), ISC(MakeStripList(this, LabelStrip)),
      Spa8(MakeStripList(this, SparkStrip)), Font2(MakeStripList(this, DigitStrip)),
      IL400(new TImageList(this, ScreenWidth, ScreenHeight)), IL24(MakeSpriteList(this, Sprites24)),
      IL96(MakeSpriteList(this, Sprites96)), ILT(MakeStripList(this, LogoStrip)),
      Vtmid(new VantrelMidiSystem::TVantrelMidi(this))
{
    Caption = "ZQ-2";
    Width = 408;
    Height = 327;
    Position = poDesktopCenter;
    KeyPreview = true;
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };
    OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) {
        FormKeyUp(sender, key, shift);
    };
    std::error_code unreadable;
    const AnsiString iconFile = AnsiString("bmp\\") + IconPicture.Name + ".bmp";
    if (std::filesystem::exists(Platform::NativeFileName(iconFile), unreadable)) {
        try {
            SetIconFromFile(iconFile);
        } catch (const Exception&) {
            // A damaged icon leaves the window with the default one; nothing else needs it.
        }
    }
    LoadStoredLists();
}

TForm1::~TForm1()
{
    delete Scratch;
    if (DirectDrawObject) {
        DirectDrawObject->Release();
    }
}

void TForm1::AskDisplayMode()
{
    if (MessageDlg("フルスクリーンモードで起動しますか？（要DirectX）", mtCustom, {mbYes, mbNo},
                   0) == mrYes) {
        BorderStyle = bsNone;
        const DWORD level = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;
        if (DirectDrawCreate(nullptr, &DirectDrawObject, nullptr) == DD_OK &&
            DirectDrawObject->SetCooperativeLevel(this, level) == DD_OK &&
            DirectDrawObject->SetDisplayMode(ScreenWidth, ScreenHeight, 16) == DD_OK) {
            return;
        }
        // No full-screen display to be had: play in the window instead.
        if (DirectDrawObject) {
            DirectDrawObject->Release();
            DirectDrawObject = nullptr;
        }
    }
    BorderStyle = bsDialog;
    ClientHeight = ScreenHeight;
    ClientWidth = ScreenWidth;
}

void TForm1::SetUpCanvas()
{
    TCanvas* canvas = I1->Canvas;
    canvas->Brush->Color = clWhite;
    canvas->Brush->Style = bsClear;
    canvas->Font->Size = 9;
    canvas->Font->Style = TFontStyles() << fsBold;
    canvas->Font->Color = clYellow;
    canvas->Pen->Color = clYellow;
    canvas->Pen->Width = 1;
    canvas->Pen->Style = psSolid;
    canvas->Pen->Mode = pmMerge;
}

void TForm1::FormCreate(TObject*)
{
    Scratch = new TBitmap;
    LoadScores();
    Cursor = crNone;
    AskDisplayMode();
    // Without a MIDI output or the tune the game still runs: the error is shown, the music stays
    // off.
    try {
        Vtmid->Init();
        Vtmid->CreateData("01", AnsiString("wav\\") + TuneFile);
        Vtmid->Stop();
        Vtmid->Play("01", true);
    } catch (const Exception& e) {
        SayMissingMusicOutput(e);
        ShowMessage(e.Message);
    }
    SayMissingAudioDevice();
    CalibrateJoystick();
    LoadSpriteLists();
    // Drawn before the seed, so the foreground stars are the same on every run.
    MakeForegroundLayer();
    FillDirectionTables();
    SeedGameRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    LoadSoundEffects();
    MakeBackgroundStars();
    SetUpCanvas();
    EnterPhase(gpTitle);
    Score = 0;
    LayerScroll = 0;
    StarScroll = 0;
    ScrollDivider = 0;
    Application->OnIdle = [this](TObject* sender, bool& done) { RunFrame(sender, done); };
    if (AssetFault != 0) {
        Close();
    }
}

// The library keeps quiet about what the desktop lacks: the game says it, in English. The dialog
// keeps the message in the player's language.
void TForm1::SayMissingMusicOutput(const Exception& Error)
{
    const auto* midi = dynamic_cast<const VantrelSystem::EVtMidi*>(&Error);
    if (midi && midi->Kind() == VantrelSystem::TVtMidiErrorKind::NoOutput)
        std::fprintf(stderr, "%s\n", midi->Reason().c_str());
}

// The audio device is first asked for by the music or, without it, by the first sound effect.
void TForm1::SayMissingAudioDevice()
{
    if (AudioDeviceSaid)
        return;
    const std::string problem = AudioOutputProblem();
    if (problem.empty())
        return;
    std::fprintf(stderr, "%s\n", problem.c_str());
    AudioDeviceSaid = true;
}

void TForm1::FormCloseQuery(TObject*, bool&)
{
    SaveScores();
    if (DirectDrawObject) {
        DirectDrawObject->Release();
        DirectDrawObject = nullptr;
    }
}
