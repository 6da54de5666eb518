// Catching the X server's errors around a risky request, so they are noticed instead of ending
// the program through Xlib's default handler.
#pragma once

struct SDL_Window;

namespace Platform {

// While it lives, X errors of the whole process are counted, not fatal. Does nothing where the
// window is not on X.
class XErrorTrap {
public:
    explicit XErrorTrap(SDL_Window* window);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answers to every request so far; true when any of them failed.
    bool Failed();

private:
    void* FDisplay = nullptr;
    void* FPrevious = nullptr;
};

}  // namespace Platform
