#include "platform/vcl/dialogs.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/sdl_dialog.h"

namespace Platform {

namespace {
Platform::DialogSource* gDialogs = nullptr;

int Ask(const Platform::DialogRequest& request)
{
    if (Platform::EndSignalPending())
        return Platform::DismissAnswer(request.Buttons);
    return (gDialogs ? *gDialogs : Platform::SdlDialogs()).Run(request);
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
