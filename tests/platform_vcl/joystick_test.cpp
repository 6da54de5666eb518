// The SDL joystick behind joyGetDevCaps/joyGetPos, driven by SDL's virtual devices: no hardware
// and no display needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/vcl/joystick.h"

using namespace Platform;

namespace {
class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
        // A real device would take JOYSTICKID1 and its readings would replace the virtual pad's.
        if (SDL_NumJoysticks() > 0)
            GTEST_SKIP() << "a real joystick is plugged in";
        Platform::SetJoystickSource(nullptr);
    }
    void TearDown() override
    {
        Detach();
        JOYINFO info{};
        joyGetPos(JOYSTICKID1, &info);  // lets the layer drop the device it had open
        // The subsystem is shut down only after that poll, so SDL is still running while the layer
        // lets its device go.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    void Attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        // Gives the virtual device's index, or a negative number on failure.
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        handle = SDL_JoystickOpen(index);  // our own handle, to set the inputs
        ASSERT_NE(handle, nullptr);
    }
    // The fields are reset, so calling Detach again, as TearDown does after a test that detached,
    // does nothing.
    void Detach()
    {
        if (handle)
            SDL_JoystickClose(handle);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        handle = nullptr;
        index = -1;
    }
    JOYINFO Poll()
    {
        JOYINFO info{};
        EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), JOYERR_NOERROR);
        return info;
    }
    int index = -1;
    SDL_Joystick* handle = nullptr;
};
}  // namespace

TEST_F(VirtualPad, RawJoystickAxesButtonsAndHat)
{
    JOYINFO info{};
    // Before anything is attached, the first poll reports the pad as unplugged.
    EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), JOYERR_UNPLUGGED);
    Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 3, 1);
    JOYCAPS caps{};
    ASSERT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);

    // SDL's -32768..32767 is shifted by 32768 into 0..65535, so -32768 reads as 0.
    SDL_JoystickSetVirtualAxis(handle, 0, -32768);
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle, 2, SDL_PRESSED);
    info = Poll();
    EXPECT_EQ(info.wXpos, 0u);
    EXPECT_EQ(info.wButtons, JOY_BUTTON1 | 0x4u) << "button n is bit n, counted from 0";
    // Button 2 is released so that the next poll shows only button 1 held.
    SDL_JoystickSetVirtualButton(handle, 2, SDL_RELEASED);

    // The axis is set back to centre, 32768, so only the hat can bring x to 65535.
    SDL_JoystickSetVirtualAxis(handle, 0, 0);
    SDL_JoystickSetVirtualButton(handle, 0, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(handle, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_RIGHT);
    info = Poll();
    EXPECT_EQ(info.wXpos, 65535u) << "the hat pushed right reads as the end of the x range";
    EXPECT_EQ(info.wButtons, JOY_BUTTON2);
}

TEST_F(VirtualPad, UnplugAndPlugInAgain)
{
    Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 2, 0);
    Poll();
    Detach();
    JOYINFO info{};
    JOYCAPS caps{};
    // Once the device is detached, both calls report it unplugged.
    EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, sizeof caps), JOYERR_UNPLUGGED);
    // A new pad is picked up again without restarting SDL.
    Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 2, 0);
    // 32767 + 32768 = 65535.
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);
    EXPECT_EQ(Poll().wXpos, 65535u);
    EXPECT_EQ(joyGetPos(1, &info), JOYERR_PARMS) << "only joystick 1 exists";
}

TEST_F(VirtualPad, GamepadStickDpadAndFaceButtons)
{
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    // Without a mapping, the layer would read this device as a raw joystick, which the test above
    // covers.
    if (!SDL_IsGameController(index))
        GTEST_SKIP() << "SDL gives the virtual pad no controller mapping";
    JOYCAPS caps{};
    ASSERT_EQ(joyGetDevCaps(JOYSTICKID1, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 4u) << "only the face buttons count, whatever else the pad has";
    // Half right on the left stick: 16384 + 32768 = 49152.
    SDL_JoystickSetVirtualAxis(handle, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    JOYINFO info = Poll();
    EXPECT_EQ(info.wXpos, 16384u + 32768u);
    EXPECT_EQ(info.wButtons, JOY_BUTTON1);
    SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    // The left stick is still at 16384, so a reading of 0 shows the d-pad taking precedence over
    // the stick.
    SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    info = Poll();
    EXPECT_EQ(info.wXpos, 0u) << "the d-pad pushed left reads as the start of the x range";
    EXPECT_EQ(info.wButtons, JOY_BUTTON2);
}
