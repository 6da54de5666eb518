// Xlib is reached through the copy SDL has already loaded, so the layer adds no link dependency
// and does nothing on a desktop that is not X.
#include "platform/vcl/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace Platform {

namespace {
using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);
using Sync = int (*)(Display*, Bool);

struct Xlib {
    SetHandler SetErrorHandler = nullptr;
    Sync XSync = nullptr;
};

const Xlib& LoadedXlib()
{
    static const Xlib xlib = [] {
        Xlib x;
        if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            x.SetErrorHandler = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler"));
            x.XSync = reinterpret_cast<Sync>(dlsym(lib, "XSync"));
        }
        return x;
    }();
    return xlib;
}

std::atomic<int> gErrors{0};

int CountError(Display*, XErrorEvent*)
{
    gErrors.fetch_add(1);
    return 0;
}
}  // namespace

XErrorTrap::XErrorTrap(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const Xlib& x = LoadedXlib();
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !x.SetErrorHandler || !x.XSync)
        return;
    FDisplay = info.info.x11.display;
    // Errors of earlier requests belong to whoever made them.
    x.XSync(static_cast<Display*>(FDisplay), False);
    gErrors = 0;
    FPrevious = reinterpret_cast<void*>(x.SetErrorHandler(CountError));
}

XErrorTrap::~XErrorTrap()
{
    if (!FDisplay)
        return;
    Failed();
    LoadedXlib().SetErrorHandler(reinterpret_cast<Handler>(FPrevious));
}

bool XErrorTrap::Failed()
{
    if (!FDisplay)
        return false;
    LoadedXlib().XSync(static_cast<Display*>(FDisplay), False);
    return gErrors.load() != 0;
}

}  // namespace Platform
