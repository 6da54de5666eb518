// Screenshots as pictures: ImageMagick turns the PNG into a plain PPM, which is read here.
#pragma once
#include <string>

#include "platform/vcl/graphics.h"

namespace ScreenReader {

// The picture in a file ImageMagick can read (PNG, PPM ...), pixels as TColor. Raises
// Platform::Exception saying what went wrong.
Platform::TPixelBuffer LoadScreenshot(const std::string& file);
// A binary PPM (P6, 8 bits a channel) held in memory.
Platform::TPixelBuffer ParsePpm(const std::string& data);

}  // namespace ScreenReader
