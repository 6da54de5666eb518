/*
 * Implements the DirectDraw-shaped calls. Create allocates the object, the cooperative level binds
 * a form and flags, the display mode is requested from the current window system, and Release
 * undoes a mode it set before deleting the object.
 */
#include "platform/vcl/display.h"

#include "platform/vcl/forms.h"

namespace Platform {

HRESULT DirectDrawCreate(void*, LPDIRECTDRAW* object, void* outer)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (outer)
        return DDERR_INVALIDPARAMS;
    *object = new IDirectDraw;
    return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(TForm* window, DWORD flags)
{
    if (!window)
        return DDERR_INVALIDPARAMS;
    FWindow = window;
    FFlags = flags;
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    const DWORD exclusive = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
    // FULLSCREEN and EXCLUSIVE are both required: flags of 1 alone mask to 1, not 17, and are
    // refused.
    if (!FWindow || !Platform::FormAlive(FWindow) || (FFlags & exclusive) != exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return DDERR_INVALIDPARAMS;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return DDERR_INVALIDPARAMS;
    if (!Platform::CurrentWindowSystem().SetFullScreen(*FWindow, int(width), int(height),
                                                       int(bitsPerPixel)))
        return DDERR_GENERIC;
    FModeSet = true;
    return DD_OK;
}

std::uint32_t IDirectDraw::Release()
{
    // Only a mode this object set is undone, and only while its form is still alive. The object
    // itself is deleted, so it must not be used afterwards.
    if (FModeSet && Platform::FormAlive(FWindow))
        Platform::CurrentWindowSystem().SetFullScreen(*FWindow, 0, 0, 0);
    delete this;
    return 0;
}

}  // namespace Platform
