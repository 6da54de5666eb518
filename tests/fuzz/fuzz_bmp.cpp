// fuzz-libs: zq_platform_vcl
// The BMP reader on arbitrary bytes, in memory and as a file: it either returns a picture of the
// size it claims or raises Exception, the same way on both paths; anything else (a crash, a read
// out of bounds) is a fault.
#include <cstddef>
#include <cstdint>

#include "platform/vcl/bmp.h"
#include "platform/vcl/graphics.h"
#include "tests/fuzz/fuzz_file.h"

using namespace Platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool parsed = false;
    try {
        const TPixelBuffer p = Platform::ParseBmp(data, size);
        parsed = true;
        if (p.Width <= 0 || p.Height <= 0 ||
            p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height))
            __builtin_trap();
        for (std::uint32_t px : p.Pixels)
            if (px > 0xFFFFFF)
                __builtin_trap();
    } catch (const Exception&) {}
    const FuzzFile file(data, size);
    TBitmap bitmap;
    bool loaded = false;
    try {
        bitmap.LoadFromFile(file.Path);
        loaded = true;
    } catch (const Exception&) {}
    if (loaded != parsed)
        __builtin_trap();
    return 0;
}
