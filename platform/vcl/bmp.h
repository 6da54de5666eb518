// Windows BMP files: what TBitmap loads and saves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/vcl/graphics.h"

namespace Platform {

// Parses a Windows BMP held in memory into pixels; raises Exception with the reason on bad data.
TPixelBuffer ParseBmp(const std::uint8_t* data, std::size_t size);

}  // namespace Platform
