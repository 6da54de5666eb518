#include "platform/vcl/dialogs.h"

#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/vcl/sdl_dialog.h"

namespace Platform {

namespace {
Platform::DialogSource* gDialogs = nullptr;

// A close asked for by signal closes every box at once, shown or not yet shown: the desktop is
// ending the game and nobody may be there to answer. What the box said still reaches the log.
int Ask(const Platform::DialogRequest& request)
{
    if (!Platform::EndSignalPending()) {
        const int answer = (gDialogs ? *gDialogs : Platform::SdlDialogs()).Run(request);
        if (!Platform::EndSignalPending())
            return answer;
    }
    Platform::SayOnStandardError(request);
    return Platform::DismissAnswer(request.Buttons);
}
}  // namespace

TMsgDlgButtons::TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
    for (TMsgDlgBtn b : buttons)
        *this << b;
}

void SetDialogSource(DialogSource* source)
{
    gDialogs = source;
}

int DismissAnswer(const TMsgDlgButtons& buttons)
{
    return buttons.Contains(mbNo) ? mrNo : buttons.Contains(mbCancel) ? mrCancel : mrOk;
}

void SayOnStandardError(const DialogRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
}

void ShowMessage(const AnsiString& text)
{
    Ask({Application ? Application->Title : AnsiString(), text, mtCustom,
         TMsgDlgButtons() << mbOK});
}

int MessageDlg(const AnsiString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    if (buttons == TMsgDlgButtons())
        buttons << mbOK;
    return Ask({Application ? Application->Title : AnsiString(), text, type, buttons});
}

int Platform::ScriptedDialogs::Run(const DialogRequest& request)
{
    Shown.push_back(request);
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    return request.Buttons.Contains(mbNo) ? mrNo : mrOk;
}

}  // namespace Platform
