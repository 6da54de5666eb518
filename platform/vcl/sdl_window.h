// The SDL window system: the default behind the forms, and the key mapping its events use.
#pragma once
#include <cstdint>

#include "platform/vcl/forms.h"

union SDL_Event;

namespace Platform {

WindowSystem& SdlWindowSystem();
// Starts SDL's video once; false (with the reason on standard error) when there is no display.
bool StartSdlVideo();
// The virtual-key code for an SDL key code and scan code; 0 for keys the layer does not map.
WORD VirtualKeyFromSdl(std::int32_t keycode, std::int32_t scancode);
// Copies a row of width pixels from src to dst with red and blue exchanged (the X server's order).
void SwapRedBlue(const std::uint32_t* src, std::uint32_t* dst, int width);
// Waits up to timeoutMs for an SDL event, taking it into *event when event is not null.
bool WaitSdlEvent(SDL_Event* event, std::uint32_t timeoutMs);

}  // namespace Platform
