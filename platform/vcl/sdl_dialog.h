// The SDL dialogs: the default dialog source, modal windows that show the Japanese texts.
#pragma once
#include "platform/vcl/dialogs.h"

namespace Platform {

DialogSource& SdlDialogs();

}  // namespace Platform
