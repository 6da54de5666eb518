// Keyboard flags and joystick 1.
#include "game/zq_main.h"

using namespace Platform;

namespace {
constexpr WORD VK_Z = 'Z';

constexpr int FireBit = 1, LeftBit = 2, RightBit = 4;

// The bit of the held-key flag a key sets, or 0 for a key the game ignores.
int KeyBit(WORD key)
{
    switch (key) {
        case VK_SPACE:
        case VK_Z:
        case VK_F11: return FireBit;
        case VK_LEFT:
        case VK_NUMPAD4: return LeftBit;
        case VK_RIGHT:
        case VK_NUMPAD6: return RightBit;
        default: return 0;
    }
}

int& KeyFlag(TForm1& form, int bit)
{
    return bit == FireBit ? form.KeyFire : bit == LeftBit ? form.KeyLeft : form.KeyRight;
}
}  // namespace

// The key code is left as it came, so the window's own handling of the key still happens.
void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_ESCAPE) {
        Close();
        return;
    }
    if (const int bit = KeyBit(Key)) {
        KeyFlag(*this, bit) = 1;
        KeyTapped |= bit;
        KeyReleaseDue &= ~bit;
    }
}

// A release before any frame saw the press waits for the end of the next frame.
void TForm1::FormKeyUp(TObject*, WORD& Key, TShiftState)
{
    if (const int bit = KeyBit(Key)) {
        if (KeyTapped & bit)
            KeyReleaseDue |= bit;
        else
            KeyFlag(*this, bit) = 0;
    }
}

void TForm1::ReleaseTappedKeys()
{
    for (const int bit : {FireBit, LeftBit, RightBit})
        if (KeyReleaseDue & bit)
            KeyFlag(*this, bit) = 0;
    KeyReleaseDue = 0;
    KeyTapped = 0;
}

// Thresholds one third of the range in from each end; unsigned, as the device reports them.
void TForm1::CalibrateJoystick()
{
    JOYCAPS caps{};
    if (joyGetDevCaps(JOYSTICKID1, &caps, sizeof(caps)) != JOYERR_NOERROR)
        return;
    const std::uint32_t xThird = (caps.wXmax - caps.wXmin) / 3;
    const std::uint32_t yThird = (caps.wYmax - caps.wYmin) / 3;
    PadLeft = caps.wXmin + xThird;
    PadRight = caps.wXmax - xThird;
    PadUp = caps.wYmin + yThird;
    PadDown = caps.wYmax - yThird;
}

// A pad plugged in after start-up was never calibrated; with thresholds of 0 every x above 0
// would read as right and the ship would drift, so calibrate it the first time it answers.
bool TForm1::PollJoystick(JOYINFO& Info)
{
    if (joyGetPos(JOYSTICKID1, &Info) != JOYERR_NOERROR)
        return false;
    if (PadLeft == 0 && PadRight == 0)
        CalibrateJoystick();
    return true;
}

// Button 1 together with any other button is not a press.
void TForm1::PollFireButton()
{
    PadFire = 0;
    JOYINFO info{};
    if (PollJoystick(info) && info.wButtons == JOY_BUTTON1)
        PadFire = 1;
    if (KeyFire == 0 && PadFire == 0)
        FireLatch = 0;
}
