// Joystick 1 on SDL: a game controller when SDL knows the pad (left stick and d-pad as the x
// axis, face buttons A, B, X, Y as buttons 1 to 4), else the raw device's first axes, buttons
// and hat. Devices are looked for again on every call, so plugging in and out is safe.
#include <SDL.h>

#include "platform/vcl/joystick.h"

namespace Platform {

namespace {
constexpr UINT AxisMax = 65535;

class SdlJoystick : public Platform::JoystickSource {
public:
    MMRESULT GetDevCaps(UINT id, JOYCAPS* caps) override
    {
        if (id != JOYSTICKID1 || !caps)
            return JOYERR_PARMS;
        // Attach opens a device if one is present. A controller reports just its four face
        // buttons; a raw joystick reports its own count, with SDL's negative error value floored
        // at 0.
        if (!Attach())
            return JOYERR_UNPLUGGED;
        *caps = {0, AxisMax, 0, AxisMax,
                 UINT(FController ? 4 : std::max(0, SDL_JoystickNumButtons(FJoystick)))};
        return JOYERR_NOERROR;
    }

    MMRESULT GetPos(UINT id, JOYINFO* info) override
    {
        if (id != JOYSTICKID1 || !info)
            return JOYERR_PARMS;
        if (!Attach())
            return JOYERR_UNPLUGGED;
        *info = {};
        bool left, right;
        if (FController) {
            info->wXpos = Scale(SDL_GameControllerGetAxis(FController, SDL_CONTROLLER_AXIS_LEFTX));
            info->wYpos = Scale(SDL_GameControllerGetAxis(FController, SDL_CONTROLLER_AXIS_LEFTY));
            const SDL_GameControllerButton faces[] = {
                SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
                SDL_CONTROLLER_BUTTON_Y};
            for (UINT i = 0; i < 4; ++i)
                if (SDL_GameControllerGetButton(FController, faces[i]))
                    info->wButtons |= 1u << i;
            left = SDL_GameControllerGetButton(FController, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            right = SDL_GameControllerGetButton(FController, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        } else {
            const int axes = SDL_JoystickNumAxes(FJoystick);
            // A missing axis reads as the centre, AxisMax / 2 = 32767.
            info->wXpos = axes > 0 ? Scale(SDL_JoystickGetAxis(FJoystick, 0)) : AxisMax / 2;
            info->wYpos = axes > 1 ? Scale(SDL_JoystickGetAxis(FJoystick, 1)) : AxisMax / 2;
            // At most 32 buttons are read, one bit each in wButtons.
            for (int i = 0; i < std::min(32, SDL_JoystickNumButtons(FJoystick)); ++i)
                if (SDL_JoystickGetButton(FJoystick, i))
                    info->wButtons |= 1u << i;
            const Uint8 hat =
                SDL_JoystickNumHats(FJoystick) > 0 ? SDL_JoystickGetHat(FJoystick, 0) : 0;
            left = hat & SDL_HAT_LEFT;
            right = hat & SDL_HAT_RIGHT;
        }
        // The d-pad or hat overrides the stick's x only when exactly one of left and right is
        // held; both or neither keep the stick value.
        if (left != right)
            info->wXpos = left ? 0 : AxisMax;
        return JOYERR_NOERROR;
    }

private:
    // Shifts a signed axis reading up by 32768: -32768 becomes 0, 0 becomes 32768 and 32767
    // becomes 65535.
    static UINT Scale(Sint16 v) { return UINT(int(v) + 32768); }

    // Keeps the first device open; drops it when it is unplugged.
    bool Attach()
    {
        // SDL is started only on the first call; a failed start is remembered, and every later
        // call reports unplugged.
        if (!FStarted) {
            FStarted = true;
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals are the program's
            FAvailable = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0;
        }
        if (!FAvailable)
            return false;
        // Refreshes SDL's device state before it is checked and read below.
        SDL_GameControllerUpdate();
        if (FJoystick && !SDL_JoystickGetAttached(FJoystick))
            Detach();
        if (!FJoystick && SDL_NumJoysticks() > 0) {
            // Device 0 is opened as a controller when SDL has a mapping for it; otherwise, or if
            // that open fails, it is opened as a raw joystick.
            if (SDL_IsGameController(0)) {
                FController = SDL_GameControllerOpen(0);
                // The controller owns this joystick handle, which is why Detach closes only the
                // controller in that case.
                FJoystick = FController ? SDL_GameControllerGetJoystick(FController) : nullptr;
            }
            if (!FJoystick)
                FJoystick = SDL_JoystickOpen(0);
        }
        return FJoystick != nullptr;
    }

    void Detach()
    {
        if (FController)
            SDL_GameControllerClose(FController);
        else
            SDL_JoystickClose(FJoystick);
        FController = nullptr;
        FJoystick = nullptr;
    }

    bool FStarted = false, FAvailable = false;
    SDL_GameController* FController = nullptr;
    SDL_Joystick* FJoystick = nullptr;
};

Platform::JoystickSource* gJoystickSource = nullptr;

Platform::JoystickSource& Source()
{
    static SdlJoystick sdl;
    // An installed source takes precedence; the SDL one is built on first use and kept for the
    // rest of the program.
    return gJoystickSource ? *gJoystickSource : sdl;
}
}  // namespace

void SetJoystickSource(JoystickSource* source)
{
    gJoystickSource = source;
}

MMRESULT joyGetDevCaps(UINT id, JOYCAPS* caps, UINT size)
{
    // A caller's buffer smaller than JOYCAPS is refused before the source is asked.
    if (size < sizeof(JOYCAPS))
        return JOYERR_PARMS;
    return Source().GetDevCaps(id, caps);
}

MMRESULT joyGetPos(UINT id, JOYINFO* info)
{
    return Source().GetPos(id, info);
}

}  // namespace Platform
