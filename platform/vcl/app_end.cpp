// How the desktop ends the application: the signals it sends (a closed terminal, a log-out, a
// kill, Ctrl+C) become a close request, and an exit forced by a lost display still runs the main
// form's close, so the game's close steps — its score table — are never skipped.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"

namespace Platform {

namespace {
volatile std::sig_atomic_t gEndSignal = 0;

void OnEndSignal(int)
{
    gEndSignal = 1;
}

// With the display gone, a box can only be read on standard error.
struct StandardErrorDialogs : DialogSource {
    int Run(const DialogRequest& request) override
    {
        SayOnStandardError(request);
        return request.Buttons.Contains(mbNo) ? mrNo : mrOk;
    }
};

// Xlib ends the program with exit() when its connection breaks; what the close writes is still
// written, through stand-ins that touch no display.
void CloseAtExit()
{
    if (!Application || !Application->Running() || !Application->MainForm)
        return;
    static HeadlessWindowSystem noWindows;
    static StandardErrorDialogs noBoxes;
    SetWindowSystem(&noWindows);
    SetDialogSource(&noBoxes);
    Application->MainForm->Close();
}
}  // namespace

void InstallEndHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
    static bool registered = false;
    if (!registered)
        registered = std::atexit(CloseAtExit) == 0;
}

bool EndSignalPending()
{
    return gEndSignal != 0;
}

bool TakeEndSignal()
{
    if (!gEndSignal)
        return false;
    gEndSignal = 0;
    return true;
}

}  // namespace Platform
