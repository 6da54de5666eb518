// The forms' windows on SDL: one window and renderer per shown form, the visible images
// uploaded as textures, key and close events handed to the forms. Full screen is the desktop-
// sized window with the picture scaled to it, aspect kept.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/vcl/sdl_window.h"
#include "platform/vcl/x11_errors.h"

namespace Platform {

bool StartSdlVideo()
{
    static int state = 0;  // 0 not tried, 1 running, -1 failed
    if (state == 0) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Software-drawn windows (the dialogs, and the forms where OpenGL is drawn by the
        // processor) go straight to the X server, not through an OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The program installs its own handlers (app_end.cpp); SDL's would swallow the signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Only drivers that show a person something: SDL would fall back to its off-screen one,
        // where the first message box waits for an answer nobody can give. Wayland is left out
        // without a runtime folder, where its library only prints complaints.
        if (!std::getenv("SDL_VIDEODRIVER"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER,
                        std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,kmsdrm" : "x11,kmsdrm");
        state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        if (state < 0)
            std::fprintf(stderr, "cannot open a display: %s\n", SDL_GetError());
    }
    return state > 0;
}

bool WaitSdlEvent(SDL_Event* event, std::uint32_t timeoutMs)
{
    // Polled, not SDL_WaitEventTimeout: SDL's blocking wait wakes itself with an event sent to
    // a window over a second X connection, and when that window is destroyed just after (a
    // dialog answered, the main window closed) the server may take the destroy first. Xlib's
    // default handler then ends the program on BadWindow.
    constexpr std::uint32_t SliceMs = 10;
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        SDL_PumpEvents();
        const SDL_eventaction action = event ? SDL_GETEVENT : SDL_PEEKEVENT;
        if (SDL_PeepEvents(event, 1, action, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return true;
        const Uint64 waited = SDL_GetTicks64() - start;
        if (waited >= timeoutMs)
            return false;
        SDL_Delay(Uint32(std::min<Uint64>(SliceMs, timeoutMs - waited)));
    }
}

// Four pixels at a time: compilers take the masks and shifts of a plain loop for a byte swap and
// leave it unvectorised.
void SwapRedBlue(const std::uint32_t* src, std::uint32_t* dst, int width)
{
    using Four = std::uint32_t __attribute__((vector_size(16)));
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        Four p;
        std::memcpy(&p, src + x, sizeof p);
        p = (p & 0xFF00FF00u) | ((p << 16) & 0xFF0000u) | ((p >> 16) & 0xFFu);
        std::memcpy(dst + x, &p, sizeof p);
    }
    for (; x < width; ++x) {
        const std::uint32_t p = src[x];
        dst[x] = (p & 0xFF00FF00u) | ((p << 16) & 0xFF0000u) | ((p >> 16) & 0xFFu);
    }
}

WORD VirtualKeyFromSdl(std::int32_t keycode, std::int32_t scancode)
{
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return WORD(VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1));
    if (scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return WORD('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return WORD(keycode);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return WORD(VK_F1 + (keycode - SDLK_F1));
    switch (keycode) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_TAB: return VK_TAB;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

namespace {
// Writes the picture into the texture with red and blue exchanged, in one pass.
void CopySwapped(SDL_Texture* texture, const TPixelBuffer& b)
{
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < b.Height; ++y)
        SwapRedBlue(b.Pixels.data() + static_cast<std::size_t>(y) * b.Width,
                    reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch),
                    b.Width);
    SDL_UnlockTexture(texture);
}

// OpenGL drawn by the processor (Mesa's llvmpipe on a desktop without a GPU driver, or under
// Xvfb) spends several times what SDL's own software renderer does on one small picture a frame.
bool DrawnByProcessor(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GlRenderer = 0x1F01;
    const auto* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

// The OpenGL renderer where the machine draws it in hardware. Where it cannot be had (its driver
// fails to load under a memory limit, and the X server refuses the indirect context that follows)
// the server's error is caught, and null sends the caller to the software renderer.
SDL_Renderer* CreateAcceleratedRenderer(SDL_Window* window)
{
    SDL_Renderer* renderer = nullptr;
    bool failed = false;
    {
        XErrorTrap trap(window);
        renderer = SDL_CreateRenderer(window, -1, 0);
        failed = trap.Failed();
    }
    if (failed) {
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "OpenGL is not available here; drawing in software\n");
        said = true;
    }
    if (renderer && (failed || DrawnByProcessor(renderer))) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}

struct FormWindow {
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
    int TextureWidth = 0, TextureHeight = 0;
    AnsiString Caption;
    bool Bordered = true;
    int ClientWidth = 0, ClientHeight = 0;
    TCursor Cursor = crDefault;
    const TBitmap* Icon = nullptr;
    int FullWidth = 0, FullHeight = 0;  // 0: windowed
    int FullBits = 0;
    std::uint32_t TextureFormat = 0;
    std::vector<std::uint16_t> Reduced;  // the picture in 5-6-5 for a 16-bit display
    // For a software renderer: the picture in the X server's usual order, so SDL copies it to
    // the window as it is instead of converting pixel by pixel.
    bool Software = false;
    bool FullApplied = false;
    SDL_Rect ImagePlace{};  // where the last presented image sits in the client area
};

TShiftState ShiftOf(Uint16 mod)
{
    TShiftState s;
    if (mod & KMOD_SHIFT)
        s << TShiftState::ssShift;
    if (mod & KMOD_CTRL)
        s << TShiftState::ssCtrl;
    if (mod & KMOD_ALT)
        s << TShiftState::ssAlt;
    return s;
}

// Larger icons are sampled down to this: an X server refuses a window property of many
// megabytes with an error that ends the program.
constexpr int IconMaxSide = 256;

void ApplyIcon(SDL_Window* window, const TBitmap& icon)
{
    const TPixelBuffer& b = icon.Buffer();
    if (b.Width <= 0 || b.Height <= 0)
        return;
    const int step = (std::max(b.Width, b.Height) + IconMaxSide - 1) / IconMaxSide;
    const int width = std::max(1, b.Width / step), height = std::max(1, b.Height / step);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s)
        return;
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p =
                b.Pixels[std::size_t(y) * step * b.Width + std::size_t(x) * step];
            row[x] = p == 0 ? 0 : (p | 0xFF000000u);  // black is transparent
        }
    }
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

// The picture of a window keeps its client size as its logical size: scaled by whole steps where
// the window has room, with black bars beside it, so pixel art stays crisp at any window size.
void FitPictureToWindow(FormWindow& w)
{
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(w.Renderer, &outW, &outH);
    SDL_RenderSetLogicalSize(w.Renderer, w.ClientWidth, w.ClientHeight);
    const bool room = outW >= w.ClientWidth && outH >= w.ClientHeight;
    SDL_RenderSetIntegerScale(w.Renderer, room ? SDL_TRUE : SDL_FALSE);
}

class SdlWindows : public Platform::WindowSystem {
public:
    bool Start() override { return Platform::StartSdlVideo(); }

    void ShowForm(TForm& form) override
    {
        if (!Platform::StartSdlVideo())
            return;
        FormWindow& w = FWindows[&form];
        if (w.Window)
            return;
        const bool centred = form.Position == poDesktopCenter || form.Position == poScreenCenter;
        const int x = centred ? int(SDL_WINDOWPOS_CENTERED) : form.Left;
        const int y = centred ? int(SDL_WINDOWPOS_CENTERED) : form.Top;
        Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
        flags |= form.BorderStyle == bsNone ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
        w.Window = SDL_CreateWindow(form.Caption.c_str(), x, y, form.ClientWidth, form.ClientHeight,
                                    flags);
        if (!w.Window) {
            std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
            return;
        }
        w.Renderer = CreateAcceleratedRenderer(w.Window);
        if (!w.Renderer)
            w.Renderer = SDL_CreateRenderer(w.Window, -1, SDL_RENDERER_SOFTWARE);
        SDL_RendererInfo info{};
        w.Software = w.Renderer && SDL_GetRendererInfo(w.Renderer, &info) == 0 &&
                     (info.flags & SDL_RENDERER_SOFTWARE);
        w.Caption = form.Caption;
        w.Bordered = form.BorderStyle != bsNone;
        w.ClientWidth = form.ClientWidth;
        w.ClientHeight = form.ClientHeight;
        w.Cursor = crDefault;
        FitPictureToWindow(w);
        SyncForm(form);
        SDL_RaiseWindow(w.Window);
    }

    void HideForm(TForm& form) override
    {
        auto it = FWindows.find(&form);
        if (it == FWindows.end())
            return;
        FormWindow& w = it->second;
        if (w.Texture)
            SDL_DestroyTexture(w.Texture);
        if (w.Renderer)
            SDL_DestroyRenderer(w.Renderer);
        if (w.Window)
            SDL_DestroyWindow(w.Window);  // leaves full screen with it
        if (w.Cursor == crNone)
            SDL_ShowCursor(SDL_ENABLE);
        FWindows.erase(it);
    }

    void SyncForm(TForm& form) override
    {
        auto it = FWindows.find(&form);
        if (it == FWindows.end() || !it->second.Window)
            return;
        FormWindow& w = it->second;
        if (w.Caption != form.Caption)
            SDL_SetWindowTitle(w.Window, (w.Caption = form.Caption).c_str());
        if (w.Bordered != (form.BorderStyle != bsNone)) {
            w.Bordered = !w.Bordered;
            SDL_SetWindowBordered(w.Window, w.Bordered ? SDL_TRUE : SDL_FALSE);
        }
        if (w.Cursor != form.Cursor) {
            w.Cursor = form.Cursor;
            SDL_ShowCursor(w.Cursor == crNone ? SDL_DISABLE : SDL_ENABLE);
        }
        if (w.Icon != form.Icon() && form.Icon())
            ApplyIcon(w.Window, *(w.Icon = form.Icon()));
        ApplyFullScreen(form, w);
        if (!w.FullWidth &&
            (w.ClientWidth != form.ClientWidth || w.ClientHeight != form.ClientHeight)) {
            w.ClientWidth = form.ClientWidth;
            w.ClientHeight = form.ClientHeight;
            SDL_SetWindowSize(w.Window, w.ClientWidth, w.ClientHeight);
            FitPictureToWindow(w);
        }
    }

    void PresentImage(TForm& form, const TImage& image) override
    {
        auto it = FWindows.find(&form);
        if (it == FWindows.end() || !it->second.Renderer)
            return;
        FormWindow& w = it->second;
        const TPixelBuffer& b = image.Canvas->Buffer();
        const bool reduce = w.FullApplied && w.FullBits > 0 && w.FullBits <= 16;
        const std::uint32_t format = reduce       ? SDL_PIXELFORMAT_RGB565
                                     : w.Software ? SDL_PIXELFORMAT_XRGB8888
                                                  : SDL_PIXELFORMAT_XBGR8888;
        if (!w.Texture || w.TextureWidth != b.Width || w.TextureHeight != b.Height ||
            w.TextureFormat != format) {
            if (w.Texture)
                SDL_DestroyTexture(w.Texture);
            w.Texture = SDL_CreateTexture(w.Renderer, format, SDL_TEXTUREACCESS_STREAMING, b.Width,
                                          b.Height);
            w.TextureWidth = b.Width;
            w.TextureHeight = b.Height;
            w.TextureFormat = format;
            if (!w.Texture)
                return;
        }
        if (reduce) {
            w.Reduced.resize(b.Pixels.size());
            SDL_ConvertPixels(b.Width, b.Height, SDL_PIXELFORMAT_XBGR8888, b.Pixels.data(),
                              b.Width * 4, SDL_PIXELFORMAT_RGB565, w.Reduced.data(), b.Width * 2);
            SDL_UpdateTexture(w.Texture, nullptr, w.Reduced.data(), b.Width * 2);
        } else if (w.Software) {
            CopySwapped(w.Texture, b);
        } else {
            SDL_UpdateTexture(w.Texture, nullptr, b.Pixels.data(), b.Width * 4);
        }
        w.ImagePlace = {image.Left, image.Top, b.Width, b.Height};
        Render(w);
    }

    void PumpEvents() override
    {
        if (FWindows.empty())
            return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (TForm* form = KeyFormOf(e.key.windowID)) {
                        WORD key =
                            Platform::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
                        if (key == 0)
                            break;
                        if (e.type == SDL_KEYDOWN)
                            form->DoKeyDown(key, ShiftOf(e.key.keysym.mod));
                        else
                            form->DoKeyUp(key, ShiftOf(e.key.keysym.mod));
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (TForm* form = FormOf(e.window.windowID)) {
                        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                            form->Close();
                        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                            FormWindow& w = FWindows[form];
                            if (!w.FullApplied)
                                FitPictureToWindow(w);
                            Render(w);
                        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                            Render(FWindows[form]);
                    }
                    break;
                case SDL_QUIT:
                    if (Application && Application->MainForm)
                        Application->MainForm->Close();
                    break;
                default: break;
            }
        }
    }

    void WaitForEvent(std::uint32_t timeoutMs) override
    {
        if (!FWindows.empty())
            WaitSdlEvent(nullptr, timeoutMs);
    }

    bool SetFullScreen(TForm& form, int width, int height, int bitsPerPixel) override
    {
        FormWindow& w = FWindows[&form];
        w.FullWidth = width > 0 && height > 0 ? width : 0;
        w.FullHeight = w.FullWidth ? height : 0;
        w.FullBits = w.FullWidth ? bitsPerPixel : 0;
        ApplyFullScreen(form, w);
        return true;
    }

private:
    TForm* FormOf(Uint32 windowId)
    {
        for (auto& [form, w] : FWindows)
            if (w.Window && SDL_GetWindowID(w.Window) == windowId)
                return const_cast<TForm*>(form);
        return nullptr;
    }

    // SDL's X11 backend settles the keyboard focus some 200 ms after the window got it; keys
    // pressed in between come with no window, and belong to the one window there is.
    TForm* KeyFormOf(Uint32 windowId)
    {
        if (windowId == 0 && FWindows.size() == 1)
            return const_cast<TForm*>(FWindows.begin()->first);
        return FormOf(windowId);
    }

    void ApplyFullScreen(TForm&, FormWindow& w)
    {
        if (!w.Window || w.FullApplied == (w.FullWidth != 0))
            return;
        w.FullApplied = w.FullWidth != 0;
        // Sized to the display by hand as well: without a window manager nobody else does it.
        if (w.FullApplied) {
            SDL_Rect screen{0, 0, w.ClientWidth, w.ClientHeight};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w.Window)), &screen);
            SDL_SetWindowBordered(w.Window, SDL_FALSE);
            SDL_SetWindowPosition(w.Window, screen.x, screen.y);
            SDL_SetWindowSize(w.Window, screen.w, screen.h);
            SDL_SetWindowFullscreen(w.Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_RenderSetIntegerScale(w.Renderer, SDL_FALSE);
            SDL_RenderSetLogicalSize(w.Renderer, w.FullWidth, w.FullHeight);
        } else {
            SDL_SetWindowFullscreen(w.Window, 0);
            SDL_SetWindowBordered(w.Window, w.Bordered ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowSize(w.Window, w.ClientWidth, w.ClientHeight);
            SDL_SetWindowPosition(w.Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            FitPictureToWindow(w);
        }
    }

    void Render(FormWindow& w)
    {
        if (!w.Renderer)
            return;
        // The software renderer keeps its picture between frames: where the image covers the
        // whole window there is nothing left to clear, and the clear is a pass over every pixel.
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(w.Renderer, &outW, &outH);
        const bool covered = w.Software && w.Texture && outW == w.ClientWidth &&
                             outH == w.ClientHeight && w.ImagePlace.x <= 0 && w.ImagePlace.y <= 0 &&
                             w.ImagePlace.x + w.ImagePlace.w >= w.ClientWidth &&
                             w.ImagePlace.y + w.ImagePlace.h >= w.ClientHeight;
        if (!covered) {
            SDL_SetRenderDrawColor(w.Renderer, 0, 0, 0, 255);
            SDL_RenderClear(w.Renderer);
        }
        if (w.Texture)
            SDL_RenderCopy(w.Renderer, w.Texture, nullptr, &w.ImagePlace);
        SDL_RenderPresent(w.Renderer);
    }

    std::map<const TForm*, FormWindow> FWindows;
};
}  // namespace

Platform::WindowSystem& SdlWindowSystem()
{
    static SdlWindows windows;
    return windows;
}

}  // namespace Platform
