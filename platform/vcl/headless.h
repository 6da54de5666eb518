// The desktop without a display, for tests and tools: windows that exist only in memory, dialogs
// answered from a script and an unplugged joystick.
#pragma once
#include <cstdint>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

namespace Platform {

// Windows that exist only in memory: counts presents, keeps nothing on screen.
class HeadlessWindowSystem : public WindowSystem {
public:
    void ShowForm(TForm&) override { ++Shows; }
    void HideForm(TForm&) override { ++Hides; }
    void SyncForm(TForm&) override {}
    void PresentImage(TForm&, const TImage&) override { ++Presents; }
    void PumpEvents() override {}
    void WaitForEvent(std::uint32_t) override {}
    bool SetFullScreen(TForm&, int width, int height, int bitsPerPixel) override
    {
        FullScreen = width > 0 && height > 0;
        FullScreenBits = FullScreen ? bitsPerPixel : 0;
        return true;
    }
    int Shows = 0, Hides = 0, Presents = 0;
    bool FullScreen = false;
    int FullScreenBits = 0;
};

// Installs headless windows, scripted dialogs (no answers queued: No / OK) and an unplugged
// joystick, owned here; a test may then replace any of them.
void UseHeadless();
HeadlessWindowSystem& HeadlessWindows();
ScriptedDialogs& HeadlessDialogs();

}  // namespace Platform
