/*
 * Tests forms, the application loop, message boxes, the display object, key and joystick mapping
 * and row colour swapping against headless replacements that count window shows and presents and
 * log each box. The Headless fixture puts its own TApplication in place of the global Application,
 * so CreateForm, Run and Close act on a fresh object each time. The signal tests install end
 * handlers: SIGTERM, SIGINT or SIGHUP then becomes a pending request that answers later boxes
 * without showing them and makes Run close the main form.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/display.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/joystick.h"
#include "platform/vcl/sdl_window.h"
#include "tests/doubles/platform_doubles.h"

using namespace Platform;

namespace {
// Each test runs against its own application object, with the headless stand-ins.
class Headless : public ::testing::Test {
protected:
    // The headless window counters and the dialog script and log are shared across tests, so each
    // test starts them from empty.
    void SetUp() override
    {
        Platform::UseHeadless();
        Platform::HeadlessWindows() = {};
        Platform::HeadlessDialogs().Answers.clear();
        Platform::HeadlessDialogs().Shown.clear();
        // The global Application is swapped for this test's object and put back in TearDown after
        // its forms are destroyed.
        saved = Application;
        Application = &app;
        app.Title = "ZQ-2";
    }
    void TearDown() override
    {
        app.DestroyForms();
        Application = saved;
    }
    TApplication app;
    TApplication* saved = nullptr;
};

class TestForm : public TForm {
public:
    explicit TestForm(TComponent* owner) : TForm(owner)
    {
        Picture->Width = 400;
        Picture->Height = 300;
        // Drawn on every frame by the Run test, which expects no present from it.
        Hidden->Visible = false;
    }
    TImage* Hidden = new TImage(this);
    TImage* Picture = new TImage(this);
};
}  // namespace

// With a dialog border an outer 408 × 327 gives a 400 × 300 client, so the border takes 8 across
// and 27 down; bsNone keeps the outer size and hands it all to the client, and setting the client
// back under bsDialog restores 408 × 327.
TEST_F(Headless, ClientSizeFollowsTheBorder)
{
    TForm form(nullptr);
    form.Width = 408;
    form.Height = 327;
    form.BorderStyle = bsDialog;
    EXPECT_EQ(int(form.ClientWidth), 400);
    EXPECT_EQ(int(form.ClientHeight), 300);
    form.BorderStyle = bsNone;  // the outer size stays, the client grows
    EXPECT_EQ(int(form.Width), 408);
    EXPECT_EQ(int(form.ClientHeight), 327);
    form.BorderStyle = bsDialog;
    form.ClientHeight = 300;
    form.ClientWidth = 400;
    EXPECT_EQ(int(form.Width), 408);
    EXPECT_EQ(int(form.Height), 327);
}

// The first form made by CreateForm becomes MainForm; a close refused by OnCloseQuery leaves it
// showing, closing the other form does not end the program, and only the allowed close of the main
// form sets Terminated.
TEST_F(Headless, CloseAsksOnCloseQueryAndOnlyTheMainFormEndsTheProgram)
{
    TestForm* main = nullptr;
    app.CreateForm(&main);
    auto* other = new TForm(&app);
    int asked = 0;
    bool allow = false;
    main->OnCloseQuery = [&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, main);
        EXPECT_TRUE(canClose);
        ++asked;
        canClose = allow;
    };
    main->Show();
    main->Close();
    EXPECT_TRUE(main->Showing());
    EXPECT_FALSE(app.Terminated());
    other->Close();
    EXPECT_FALSE(app.Terminated());
    allow = true;
    main->Close();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(main->Showing());
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(app.MainForm, main);
}

TEST_F(Headless, RunCallsOnIdleAndPresentsOnlyChangedPictures)
{
    TestForm* form = nullptr;
    app.CreateForm(&form);
    int frames = 0;
    app.OnIdle = [&](TObject*, bool& done) {
        ++frames;
        done = false;
        // frames 4, 5 draw nothing
        if (frames <= 3)
            form->Picture->Canvas->Pixels[frames][0] = clYellow;
        form->Hidden->Canvas->Pixels[0][0] = clRed;  // a hidden image is never shown
        if (frames == 5)
            form->Close();
    };
    bool destroyed = false;
    // A component owned by the form that sets Flag when destroyed, showing that the end of Run
    // destroys what the form owns.
    struct Watch : TComponent {
        Watch(TComponent* owner, bool& flag) : TComponent(owner), Flag(flag) {}
        ~Watch() override { Flag = true; }
        bool& Flag;
    };
    new Watch(form, destroyed);
    app.Run();
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(Platform::HeadlessWindows().Shows, 1);
    // Frames 1 to 3 each draw a visible pixel while 4 and 5 draw only on the hidden image, so 1 +
    // 3 = 4 presents.
    EXPECT_EQ(Platform::HeadlessWindows().Presents, 1 + 3)
        << "the first picture, then the frames that drew";
    EXPECT_TRUE(destroyed) << "Run destroys the forms when it ends";
    EXPECT_EQ(app.MainForm, nullptr);
}

TEST_F(Headless, CloseDuringStartUpEndsRunBeforeTheWindowOpens)
{
    struct ClosingForm : TForm {
        explicit ClosingForm(TComponent* owner) : TForm(owner)
        {
            // A close asked for inside OnCreate, which runs during CreateForm, makes Run return
            // with no idle call and no window shown.
            OnCreate = [this](TObject*) { Close(); };
        }
    };
    ClosingForm* form = nullptr;
    app.CreateForm(&form);
    int frames = 0;
    app.OnIdle = [&](TObject*, bool&) { ++frames; };
    app.Run();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(Platform::HeadlessWindows().Shows, 0);
}

// A signal arriving while the start-up asks its questions: the boxes after it are answered as
// if closed, never shown, and Run closes the main form (its close steps run) before showing it.
TEST_F(Headless, SignalDuringStartUpBoxesSkipsTheRestAndClosesBeforeTheWindowOpens)
{
    struct AskingForm : TForm {
        explicit AskingForm(TComponent* owner) : TForm(owner)
        {
            OnCreate = [this](TObject*) {
                ShowMessage("first");
                std::raise(SIGTERM);
                Answers.push_back(MessageDlg("question", mtCustom, {mbYes, mbNo}, 0));
                Answers.push_back(MessageDlg("cancel?", mtCustom, {mbOK, mbCancel}, 0));
                ShowMessage("last");
            };
        }
        std::vector<int> Answers;
    };
    Platform::InstallEndHandlers();
    Platform::HeadlessDialogs().Answers = {mrOk, mrYes};
    AskingForm* form = nullptr;
    app.CreateForm(&form);
    // OnCreate ran inside CreateForm, so the signal is already pending before Run.
    EXPECT_TRUE(Platform::EndSignalPending());
    // Only boxes actually shown take scripted answers in order: "first" takes mrOk, the two
    // skipped boxes answer as closed (mrNo for Yes/No, mrCancel for OK/Cancel), and mrYes is left
    // for "after".
    EXPECT_EQ(form->Answers, (std::vector<int>{mrNo, mrCancel}));
    ASSERT_EQ(Platform::HeadlessDialogs().Shown.size(), 1u);
    EXPECT_EQ(Platform::HeadlessDialogs().Shown[0].Text, "first");

    int frames = 0, closes = 0;
    form->OnCloseQuery = [&](TObject*, bool&) { ++closes; };
    app.OnIdle = [&](TObject*, bool&) { ++frames; };
    app.Run();
    // Run sees the pending request, closes the form once through OnCloseQuery and returns with no
    // frame and no window.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(Platform::HeadlessWindows().Shows, 0);
    EXPECT_FALSE(Platform::EndSignalPending()) << "Run took the request";
    EXPECT_EQ(MessageDlg("after", mtCustom, {mbYes, mbNo}, 0), mrYes) << "boxes show again";
}

// One signal while the game runs ends it, though its close raises boxes (a save that failed):
// they are closed at once, never shown, and what they said goes to standard error.
class HeadlessSignal : public Headless, public testing::WithParamInterface<int> {};

// The signal arrives on frame 2; the boxes raised while closing are answered as closed, so the
// Yes/No box yields mrNo, neither is logged as shown, and each text goes to standard error after
// the application title and a colon.
TEST_P(HeadlessSignal, OneSignalEndsTheGameThoughItsCloseRaisesBoxes)
{
    TestForm* form = nullptr;
    app.CreateForm(&form);
    std::vector<int> answers;
    form->OnCloseQuery = [&](TObject*, bool&) {
        ShowMessage("ZQ2_sco.dat へのアクセスに失敗しました。");
        answers.push_back(MessageDlg("again?", mtCustom, {mbYes, mbNo}, 0));
    };
    int frames = 0;
    app.OnIdle = [&](TObject*, bool&) {
        if (++frames == 2)
            std::raise(GetParam());
    };
    Platform::InstallEndHandlers();
    Platform::HeadlessDialogs().Answers = {mrOk, mrYes};
    testing::internal::CaptureStderr();
    app.Run();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(answers, std::vector<int>{mrNo});
    EXPECT_TRUE(Platform::HeadlessDialogs().Shown.empty());
    EXPECT_EQ(said, "ZQ-2: ZQ2_sco.dat へのアクセスに失敗しました。\nZQ-2: again?\n");
    EXPECT_FALSE(Platform::EndSignalPending()) << "the request ends with the close";
}

// One run per end signal, named by sigabbrev_np, which gives the signal name without its SIG
// prefix.
INSTANTIATE_TEST_SUITE_P(EndSignals, HeadlessSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// An exception thrown from OnIdle on frame 1 is shown as an error box captioned with the
// application title and its text unchanged, and Run calls OnIdle again, where frame 2 closes the
// form.
TEST_F(Headless, AnErrorInTheIdleHandlerIsShownAndTheLoopGoesOn)
{
    TestForm* form = nullptr;
    app.CreateForm(&form);
    int frames = 0;
    app.OnIdle = [&](TObject*, bool&) {
        if (++frames == 1)
            throw Exception("TVantrelMidi エラー\n\n失敗");
        form->Close();
    };
    app.Run();
    EXPECT_EQ(frames, 2);
    ASSERT_EQ(Platform::HeadlessDialogs().Shown.size(), 1u);
    const Platform::DialogRequest& shown = Platform::HeadlessDialogs().Shown[0];
    EXPECT_EQ(shown.Caption, "ZQ-2");
    EXPECT_EQ(shown.Text, "TVantrelMidi エラー\n\n失敗");
    EXPECT_EQ(shown.Type, mtError);
}

// With no scripted answers a Yes/No box returns mrNo; a box with no buttons is given OK and
// returns mrOk, and ShowMessage logs an OK box with the application title as caption.
TEST_F(Headless, DialogsAreRecordedAndAnsweredFromTheScript)
{
    auto& dialogs = Platform::HeadlessDialogs();
    ShowMessage("ZQ2_sco.dat を作成します。");
    const TMsgDlgButtons yesNo = TMsgDlgButtons() << mbYes << mbNo;
    EXPECT_EQ(MessageDlg("フルスクリーンモードで起動しますか？（要DirectX）", mtCustom, yesNo, 0),
              mrNo);
    dialogs.Answers = {mrYes};
    EXPECT_EQ(MessageDlg("?", mtCustom, {mbYes, mbNo}, 0), mrYes);
    EXPECT_EQ(MessageDlg("!", mtInformation, TMsgDlgButtons(), 0), mrOk);
    ASSERT_EQ(dialogs.Shown.size(), 4u);
    EXPECT_EQ(dialogs.Shown[0].Text, "ZQ2_sco.dat を作成します。");
    EXPECT_EQ(dialogs.Shown[0].Caption, "ZQ-2");
    EXPECT_TRUE(dialogs.Shown[0].Buttons.Contains(mbOK));
    EXPECT_EQ(dialogs.Shown[1].Buttons, yesNo);
    EXPECT_TRUE(dialogs.Shown[3].Buttons.Contains(mbOK)) << "a box always has a button";
}

// SetDisplayMode needs a cooperative level first and accepts 16 bits but not 15; Release returns
// the remaining count 0 and leaves full screen, and a null out pointer is rejected.
TEST_F(Headless, DisplayModeGoesFullScreenUntilReleased)
{
    TestForm* form = nullptr;
    app.CreateForm(&form);
    LPDIRECTDRAW dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(400, 300, 16), DDERR_NOEXCLUSIVEMODE)
        << "no cooperative level yet";
    EXPECT_EQ(dd->SetCooperativeLevel(form, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE),
              DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(400, 300, 15), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetDisplayMode(400, 300, 16), DD_OK);
    EXPECT_TRUE(Platform::HeadlessWindows().FullScreen);
    EXPECT_EQ(Platform::HeadlessWindows().FullScreenBits, 16);
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_FALSE(Platform::HeadlessWindows().FullScreen);
    EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// With the form deleted, Release must not reach its window: FullScreen is set by hand and must
// stay true.
TEST_F(Headless, ReleasingAfterTheWindowIsGoneIsSafe)
{
    auto* form = new TestForm(nullptr);
    LPDIRECTDRAW dd = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    dd->SetCooperativeLevel(form, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    dd->SetDisplayMode(400, 300, 16);
    delete form;
    Platform::HeadlessWindows().FullScreen = true;
    dd->Release();
    EXPECT_TRUE(Platform::HeadlessWindows().FullScreen) << "nothing touched the gone window";
}

// Letters map to their uppercase codes and F11 to 122; keypad keys follow the scancode, so
// SDLK_LEFT on the keypad 4 scancode, as sent with Num Lock off, still gives 100, and Caps Lock
// gives 0.
TEST(Keys, SdlKeysMapToVirtualKeyCodes)
{
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scan;
        WORD vk;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_a, SDL_SCANCODE_A, 65},
        {SDLK_F11, SDL_SCANCODE_F11, 122},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_KP_4, SDL_SCANCODE_KP_4, 100},
        // keypad without Num Lock
        {SDLK_KP_6, SDL_SCANCODE_KP_6, 102},
        {SDLK_LEFT, SDL_SCANCODE_KP_4, 100},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_5, SDL_SCANCODE_5, '5'},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::VirtualKeyFromSdl(c.key, c.scan), c.vk) << SDL_GetKeyName(c.key);
}

// The scripted pad reports a 0 to 65535 X range; a size argument of 4, smaller than JOYCAPS, gives
// JOYERR_PARMS, and after UseHeadless both calls report the pad unplugged.
TEST(Joystick, ScriptedSourceAnswersAndArgumentsAreChecked)
{
    Doubles::ScriptedJoystick pad;
    pad.Plugged = true;
    pad.Pos = {21844, 0, 0, JOY_BUTTON1};
    Platform::SetJoystickSource(&pad);
    JOYCAPS caps{};
    JOYINFO info{};
    EXPECT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, 4), JOYERR_PARMS);
    EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.wButtons, JOY_BUTTON1);
    Platform::UseHeadless();
    EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, sizeof caps), JOYERR_UNPLUGGED);
}

TEST(Image, CanvasDrawsOnTheImagesOwnPicture)
{
    auto* image = new TImage(nullptr);
    image->Width = 4;
    image->Height = 2;
    // The image's Canvas is the same object as its picture's canvas, so drawing on either is seen
    // by both.
    ASSERT_EQ(image->Canvas, image->Picture->Canvas);
    image->Canvas->Pixels[3][1] = clRed;
    EXPECT_EQ(TColor(image->Picture->Canvas->Pixels[3][1]), clRed);
    EXPECT_EQ(int(image->Picture->Width), 4);
    delete image;
}

// The four-at-a-time part and the tail must agree, whatever the width.
TEST(SdlWindow, RedAndBlueAreExchangedAcrossTheWholeRow)
{
    for (int width : {0, 1, 3, 4, 5, 8, 13}) {
        std::vector<std::uint32_t> src(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x)
            src[std::size_t(x)] = 0xA0000000u | std::uint32_t(x) << 16 | 0x5500u | (0x80u + x);
        // One guard word past the row catches any write beyond width, and the widths fall below,
        // on and past multiples of four.
        std::vector<std::uint32_t> dst(src.size() + 1, 0xDEADBEEFu);
        SwapRedBlue(src.data(), dst.data(), width);
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(dst[std::size_t(x)],
                      0xA0000000u | (0x80u + x) << 16 | 0x5500u | std::uint32_t(x))
                << "width " << width << ", pixel " << x;
        EXPECT_EQ(dst.back(), 0xDEADBEEFu) << "written past a row of " << width;
    }
}
