/*
 * Tracks which forms exist, sends each form's showing and hiding to a replaceable window system,
 * and runs the application loop. A form adds itself to a static set when it is built and leaves it
 * when destroyed; it also tells Application, which then drops it from FForms and from MainForm. On
 * each pass, Run takes any signal close request, pumps window events and posted messages, calls
 * OnIdle, then presents only the images whose buffer stamp differs from the stamp last shown. It
 * waits briefly when idle. Closing the main form calls Terminate, and Run then deletes every form
 * it still holds.
 */
#include "platform/vcl/forms.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/core/messages.h"
#include "platform/vcl/sdl_window.h"

namespace Platform {

namespace {
// Built on first use, so the set exists whenever a form constructor runs, whatever the order of
// static initialisation.
std::set<const TForm*>& LiveForms()
{
    static std::set<const TForm*> forms;
    return forms;
}

Platform::WindowSystem* gWindows = nullptr;

// Milliseconds the loop sleeps when the idle handler has nothing to do.
constexpr std::uint32_t IdleWaitMs = 10;
}  // namespace

bool FormAlive(const TForm* form)
{
    // Compares addresses only, so a destroyed form reads false until another form is built at the
    // same address.
    return LiveForms().count(form) != 0;
}

void SetWindowSystem(WindowSystem* system)
{
    gWindows = system;
}

Platform::WindowSystem& CurrentWindowSystem()
{
    // Falls back to SdlWindowSystem() whenever no system is set, which is how
    // SetWindowSystem(nullptr) restores SDL.
    return gWindows ? *gWindows : SdlWindowSystem();
}

TForm::TForm(TComponent* owner) : TComponent(owner)
{
    LiveForms().insert(this);
}

TForm::~TForm()
{
    // Hidden while still in the set, so FormAlive is true for the form during HideForm; Hide does
    // nothing if the form is not showing.
    Hide();
    LiveForms().erase(this);
    // Lets the application drop this form from FForms and clear MainForm; DestroyForms relies on
    // this to shrink its list.
    if (Application)
        Application->FormDestroyed(this);
}

void TForm::Close()
{
    // Starts true so a missing or silent handler lets the close go ahead.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    Hide();
    // Only the main form ends Run; closing any other form just hides it.
    if (Application && Application->MainForm == this)
        Application->Terminate();
}

void TForm::SetIconFromFile(const AnsiString& fileName)
{
    auto icon = std::make_unique<TBitmap>();
    icon->LoadFromFile(fileName);
    // Replaces the icon only after LoadFromFile returned, so a bad file that raises leaves the
    // previous icon in place.
    FIcon = std::move(icon);
    if (FShowing)
        Platform::CurrentWindowSystem().SyncForm(*this);
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoKeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TForm::DoKeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TForm::Show()
{
    // These guards make Show and Hide idempotent, so the window system gets one HideForm for each
    // ShowForm.
    if (FShowing)
        return;
    FShowing = true;
    Platform::CurrentWindowSystem().ShowForm(*this);
}

void TForm::Hide()
{
    if (!FShowing)
        return;
    FShowing = false;
    Platform::CurrentWindowSystem().HideForm(*this);
}

std::vector<TImage*> TForm::VisibleImages() const
{
    std::vector<TImage*> images;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)); image && image->Visible)
            images.push_back(image);
    return images;
}

TApplication::TApplication() : TComponent(nullptr)
{}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    if (!CurrentWindowSystem().Start())
        std::exit(1);
    InstallEndHandlers();
}

void TApplication::AddForm(TForm* form)
{
    // The first form added becomes MainForm unless one was already set.
    FForms.push_back(form);
    if (!MainForm)
        MainForm = form;
}

void TApplication::FormDestroyed(TForm* form)
{
    std::erase(FForms, form);
    if (MainForm == form)
        MainForm = nullptr;
}

void TApplication::DestroyForms()
{
    // Each delete runs ~TForm, which calls FormDestroyed and removes the form from FForms, so the
    // loop ends once the list is empty; later forms go first.
    while (!FForms.empty())
        delete FForms.back();
    // Forgets stamps keyed by deleted images, so a new image at a reused address is not taken as
    // already shown.
    FShownStamps.clear();
}

void TApplication::Present()
{
    Platform::WindowSystem& windows = Platform::CurrentWindowSystem();
    for (TForm* form : FForms) {
        if (!form->Showing())
            continue;
        windows.SyncForm(*form);
        for (TImage* image : form->VisibleImages()) {
            // operator[] inserts 0 for an image never shown; Touch stamps start at 1, so the first
            // drawing is always presented. An image never drawn on stays at 0 and is skipped.
            std::uint64_t& shown = FShownStamps[image];
            // For example, with 41 recorded and the buffer still at 41, the present is skipped;
            // after a CopyRect stamps it 57, it is presented and 57 is recorded.
            if (shown == image->Canvas->Buffer().Changes)
                continue;
            shown = image->Canvas->Buffer().Changes;
            windows.PresentImage(*form, *image);
        }
    }
}

void TApplication::ProcessMessages()
{
    // An Exception from events, posted messages or presenting shows the error box instead of
    // leaving Run.
    try {
        Platform::CurrentWindowSystem().PumpEvents();
        Platform::DispatchPostedMessages();
        Present();
    } catch (Exception& e) {
        ShowException(e);
    }
}

void TApplication::TakeCloseRequest()
{
    if (!Platform::EndSignalPending())
        return;
    // Still pending while the close runs, so a box it raises (a failed save) does not wait for
    // a key: one signal ends the game.
    if (MainForm)
        MainForm->Close();
    Platform::TakeEndSignal();
}

void TApplication::Run()
{
    // A close asked for during the start-up is taken before the window ever opens.
    TakeCloseRequest();
    if (MainForm && !FTerminated)
        MainForm->Show();
    FRunning = true;
    while (!FTerminated) {
        TakeCloseRequest();
        ProcessMessages();
        // Checked right after messages, so a close from an event skips OnIdle and presenting.
        if (FTerminated)
            break;
        // Defaults to true, so with no OnIdle handler the loop waits between passes instead of
        // spinning.
        bool done = true;
        try {
            if (OnIdle)
                OnIdle(this, done);
        } catch (Exception& e) {
            ShowException(e);
        }
        // Presents again so drawing done in OnIdle appears in the same pass. The wait is then
        // split: up to 5 ms for a posted message, and only if none came, up to 5 ms for a window
        // event.
        Present();
        // Nothing to do: wait a little for a posted message, then for a window event.
        if (done && !FTerminated && !Platform::WaitForPostedMessage(IdleWaitMs / 2))
            Platform::CurrentWindowSystem().WaitForEvent(IdleWaitMs / 2);
    }
    FRunning = false;
    // After Run returns, every pointer that CreateForm filled in points to a deleted form.
    DestroyForms();
}

void TApplication::ShowException(Exception& e)
{
    MessageDlg(e.Message, mtError, TMsgDlgButtons() << mbOK, 0);
}

// Never destroyed: forms left at exit must not outlive the units they use.
TApplication* Application = new TApplication;

}  // namespace Platform
