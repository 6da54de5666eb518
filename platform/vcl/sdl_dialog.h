// The SDL dialogs: the default dialog source, modal windows that show the Japanese texts.
#pragma once
#include <SDL_ttf.h>

#include "platform/vcl/dialogs.h"

namespace Platform {

DialogSource& SdlDialogs();
// The font the boxes write their text in: the Japanese face, else the sans one; null when
// neither opens. Shared so that a test can render a box's line exactly as the box does.
TTF_Font* DialogFont();

}  // namespace Platform
