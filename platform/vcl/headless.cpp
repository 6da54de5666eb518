/*
 * Provides process-wide headless window and dialog instances and installs them as the current
 * window, dialog and joystick sources, along with a joystick whose every query reports it
 * unplugged.
 */
#include "platform/vcl/headless.h"

#include "platform/vcl/joystick.h"

namespace Platform {

namespace {
struct UnpluggedJoystick : Platform::JoystickSource {
    MMRESULT GetDevCaps(UINT, JOYCAPS*) override { return JOYERR_UNPLUGGED; }
    MMRESULT GetPos(UINT, JOYINFO*) override { return JOYERR_UNPLUGGED; }
};
}  // namespace

Platform::HeadlessWindowSystem& HeadlessWindows()
{
    static HeadlessWindowSystem windows;
    return windows;
}

Platform::ScriptedDialogs& HeadlessDialogs()
{
    static ScriptedDialogs dialogs;
    return dialogs;
}

void UseHeadless()
{
    // Function-local statics live until exit, so the pointers handed to the setters stay valid.
    static UnpluggedJoystick joystick;
    SetWindowSystem(&HeadlessWindows());
    SetDialogSource(&HeadlessDialogs());
    SetJoystickSource(&joystick);
}

}  // namespace Platform
