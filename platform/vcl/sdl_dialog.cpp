// The modal message box as its own SDL window: the text in a Japanese font, a row of buttons,
// mouse and keyboard (Enter takes the focused button, Tab and the arrows move the focus, Y and N
// choose, Esc answers No or closes).
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/vcl/fonts.h"
#include "platform/vcl/sdl_dialog.h"
#include "platform/vcl/sdl_window.h"

namespace Platform {

namespace {
// Font size in pixels for the box text and labels; it is also the line height until the font's own
// line skip replaces it.
constexpr int TextPixels = 16;
constexpr int Margin = 20;
// Fixed button size: with two buttons the row is 2 × 96 + 12 = 204 pixels wide.
constexpr int ButtonWidth = 96, ButtonHeight = 28, ButtonGap = 12;
// Lines wrap past 560 pixels of text, and the box is never narrower than 260.
constexpr int MaxTextWidth = 560, MinWidth = 260;

// One answer button: its set member, its label, the modal result it returns, and its rectangle,
// which DialogWindow fills in.
struct Button {
    TMsgDlgBtn Kind;
    const char* Label;
    int Result;
    SDL_Rect Place{};
};

std::vector<Button> ButtonsOf(const TMsgDlgButtons& set)
{
    // The row always follows this order, whatever order the set was built in.
    const Button all[] = {{mbYes, "はい(Y)", mrYes},
                          {mbNo, "いいえ(N)", mrNo},
                          {mbOK, "OK", mrOk},
                          {mbCancel, "キャンセル", mrCancel}};
    std::vector<Button> buttons;
    for (const Button& b : all)
        if (set.Contains(b.Kind))
            buttons.push_back(b);
    return buttons;
}

std::size_t Utf8Length(const AnsiString& s, std::size_t at)
{
    const unsigned char c = static_cast<unsigned char>(s[at]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The length is capped at the bytes left, so a sequence cut off at the end never reads past
    // the string.
    return std::min(n, s.size() - at);
}

// Lines of the text, broken at newlines and wherever a line grows wider than the box allows.
std::vector<AnsiString> WrapText(TTF_Font* font, const AnsiString& text)
{
    // Starts with one empty line, so empty text still yields a line and back() is always valid.
    std::vector<AnsiString> lines(1);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(text, i);
        const AnsiString ch = text.substr(i, n);
        i += n;
        if (ch == "\n") {
            lines.emplace_back();
            continue;
        }
        int w = 0, h = 0;
        const AnsiString longer = lines.back() + ch;
        // Wrapping can happen at any character, not only at spaces, which suits Japanese text. A
        // line is broken only when it already holds something, so a single glyph wider than the
        // limit still gets a line of its own and the loop moves on. Without a font, or when
        // measuring fails, nothing wraps.
        if (font && TTF_SizeUTF8(font, longer.c_str(), &w, &h) == 0 && w > MaxTextWidth &&
            !lines.back().empty())
            lines.push_back(ch);
        else
            lines.back() = longer;
    }
    return lines;
}

class DialogWindow {
public:
    DialogWindow(const Platform::DialogRequest& request, TTF_Font* font)
        : FRequest(request), FFont(font), FButtons(ButtonsOf(request.Buttons)),
          FLines(WrapText(font, request.Text))
    {
        // Empty lines are skipped when measuring but still take up a line's height.
        int textWidth = 0;
        for (const AnsiString& line : FLines) {
            int w = 0, h = 0;
            if (!line.empty() && TTF_SizeUTF8(FFont, line.c_str(), &w, &h) == 0)
                textWidth = std::max(textWidth, w);
        }
        FLineHeight = TTF_FontLineSkip(FFont);
        const int buttonsWidth =
            int(FButtons.size()) * ButtonWidth + (int(FButtons.size()) - 1) * ButtonGap;
        // With two buttons and narrow text, the buttons need 204 + 40 = 244, which is below the
        // 260 minimum, so the box is 260 wide and the row starts at x = (260 - 204) / 2 = 28.
        FWidth = std::max({textWidth + 2 * Margin, buttonsWidth + 2 * Margin, MinWidth});
        const int textHeight = int(FLines.size()) * FLineHeight;
        // A margin goes above the text, between the text and the buttons, and below the buttons;
        // two lines with a 22-pixel skip give 20 + 44 + 20 + 28 + 20 = 132.
        FHeight = Margin + textHeight + Margin + ButtonHeight + Margin;
        int x = (FWidth - buttonsWidth) / 2;
        for (Button& b : FButtons) {
            b.Place = {x, FHeight - Margin - ButtonHeight, ButtonWidth, ButtonHeight};
            x += ButtonWidth + ButtonGap;
        }
        FWindow = SDL_CreateWindow(request.Caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, FWidth, FHeight, SDL_WINDOW_SHOWN);
        if (FWindow)
            FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    ~DialogWindow()
    {
        if (FRenderer)
            SDL_DestroyRenderer(FRenderer);
        if (FWindow)
            SDL_DestroyWindow(FWindow);
    }
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    bool Ready() const { return FRenderer != nullptr; }

    int RunModal()
    {
        SDL_RaiseWindow(FWindow);
        // A key that closed the previous dialog must not answer this one.
        SDL_PumpEvents();
        // The range from SDL_KEYDOWN to SDL_TEXTINPUT also drops key-up and text-editing events.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        const Uint32 id = SDL_GetWindowID(FWindow);
        int pressed = -1;
        for (;;) {
            // Checked before each wait, so an end signal is noticed within about 100 ms; the box
            // then gives the same answer as closing it.
            if (EndSignalPending())
                return DismissAnswer(FRequest.Buttons);
            // Repainted on every pass, timeouts included, so the pressed and focused looks follow
            // the last event.
            Paint(pressed);
            SDL_Event e;
            if (!WaitSdlEvent(&e, 100))
                continue;
            if (e.type == SDL_QUIT) {
                SDL_PushEvent(&e);  // kept for the main loop, which closes the main window
                return DismissAnswer(FRequest.Buttons);
            }
            if (e.type == SDL_WINDOWEVENT && e.window.windowID == id &&
                e.window.event == SDL_WINDOWEVENT_CLOSE)
                return DismissAnswer(FRequest.Buttons);
            // No window: a key pressed before SDL settled the focus on the box, the modal window.
            const bool forBox = e.key.windowID == id || e.key.windowID == 0;
            // Auto-repeat is ignored, so holding a key answers at most once.
            if (e.type == SDL_KEYDOWN && forBox && !e.key.repeat) {
                if (const int answer = OnKey(e.key.keysym); answer != mrNone)
                    return answer;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == id &&
                e.button.button == SDL_BUTTON_LEFT) {
                // A press only marks a button and moves the focus to it. The answer comes on
                // release over that same button, and releasing anywhere else cancels the press.
                pressed = ButtonAt(e.button.x, e.button.y);
                if (pressed >= 0)
                    FFocus = pressed;
            }
            if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == id &&
                e.button.button == SDL_BUTTON_LEFT) {
                const int released = ButtonAt(e.button.x, e.button.y);
                if (released >= 0 && released == pressed)
                    return FButtons[released].Result;
                pressed = -1;
            }
        }
    }

private:
    int ButtonAt(int x, int y) const
    {
        const SDL_Point p{x, y};
        for (std::size_t i = 0; i < FButtons.size(); ++i)
            if (SDL_PointInRect(&p, &FButtons[i].Place))
                return int(i);
        return -1;
    }

    int OnKey(const SDL_Keysym& key)
    {
        const int count = int(FButtons.size());
        switch (key.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            // Enter, keypad Enter and Space answer with the focused button.
            case SDLK_SPACE: return FButtons[FFocus].Result;
            case SDLK_ESCAPE: return DismissAnswer(FRequest.Buttons);
            case SDLK_TAB:
                // Shift+Tab steps by count - 1, which is one step back modulo the count: with
                // three buttons, focus 0 goes to 2.
                FFocus = (FFocus + ((key.mod & KMOD_SHIFT) ? count - 1 : 1)) % count;
                return mrNone;
            case SDLK_RIGHT:
            case SDLK_DOWN: FFocus = (FFocus + 1) % count; return mrNone;
            case SDLK_LEFT:
            case SDLK_UP: FFocus = (FFocus + count - 1) % count; return mrNone;
            // Y and N answer only when the box has that button; otherwise the key is ignored.
            case SDLK_y: return FRequest.Buttons.Contains(mbYes) ? mrYes : mrNone;
            case SDLK_n: return FRequest.Buttons.Contains(mbNo) ? mrNo : mrNone;
            default: return mrNone;
        }
    }

    void DrawText(const AnsiString& text, int x, int y, bool centredIn, const SDL_Rect& box)
    {
        if (text.empty())
            return;
        // Each call renders, uploads and frees the text; nothing is cached between frames.
        SDL_Surface* s = TTF_RenderUTF8_Blended(FFont, text.c_str(), SDL_Color{0, 0, 0, 255});
        if (!s)
            return;
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(FRenderer, s)) {
            SDL_Rect at{x, y, s->w, s->h};
            // Labels are centred in their button rectangle; body lines use x and y as their
            // top-left corner.
            if (centredIn)
                at = {box.x + (box.w - s->w) / 2, box.y + (box.h - s->h) / 2, s->w, s->h};
            SDL_RenderCopy(FRenderer, t, nullptr, &at);
            SDL_DestroyTexture(t);
        }
        SDL_FreeSurface(s);
    }

    void Paint(int pressed)
    {
        SDL_SetRenderDrawColor(FRenderer, 240, 240, 240, 255);
        SDL_RenderClear(FRenderer);
        for (std::size_t i = 0; i < FLines.size(); ++i)
            DrawText(FLines[i], Margin, Margin + int(i) * FLineHeight, false, {});
        for (std::size_t i = 0; i < FButtons.size(); ++i) {
            const Button& b = FButtons[i];
            const bool focused = int(i) == FFocus;
            // A pressed button is darkest (200), a focused one 229 with a blue tint, and the
            // others 225.
            const Uint8 fill = int(i) == pressed ? 200 : focused ? 229 : 225;
            SDL_SetRenderDrawColor(FRenderer, fill, fill, focused ? 241 : fill, 255);
            SDL_RenderFillRect(FRenderer, &b.Place);
            if (focused)
                SDL_SetRenderDrawColor(FRenderer, 0, 120, 215, 255);
            else
                SDL_SetRenderDrawColor(FRenderer, 173, 173, 173, 255);
            SDL_RenderDrawRect(FRenderer, &b.Place);
            // The focused button's blue border is doubled by a second rectangle one pixel inside.
            if (focused) {
                const SDL_Rect inner{b.Place.x + 1, b.Place.y + 1, b.Place.w - 2, b.Place.h - 2};
                SDL_RenderDrawRect(FRenderer, &inner);
            }
            DrawText(b.Label, 0, 0, true, b.Place);
        }
        SDL_RenderPresent(FRenderer);
    }

    // Held by reference, so the request must outlive the window, which it does within Run.
    const Platform::DialogRequest& FRequest;
    TTF_Font* FFont;
    std::vector<Button> FButtons;
    std::vector<AnsiString> FLines;
    int FFocus = 0;
    int FLineHeight = TextPixels;
    int FWidth = 0, FHeight = 0;
    SDL_Window* FWindow = nullptr;
    SDL_Renderer* FRenderer = nullptr;
};

struct SdlDialogSource : Platform::DialogSource {
    int Run(const Platform::DialogRequest& request) override
    {
        // The font is opened only when SDL video started; if either step fails, the text goes to
        // the fallback below.
        TTF_Font* font = Platform::StartSdlVideo() ? DialogFont() : nullptr;
        if (font) {
            DialogWindow window(request, font);
            if (window.Ready()) {
                // The cursor's shown state is saved and restored, so the box can be used with the
                // mouse even where the program hides the cursor.
                const int cursor = SDL_ShowCursor(SDL_QUERY);
                SDL_ShowCursor(SDL_ENABLE);
                const int answer = window.RunModal();
                SDL_ShowCursor(cursor);
                return answer;
            }
        }
        // No display to show the box on: say it where it can still be read.
        std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
        return DismissAnswer(request.Buttons);
    }
};
}  // namespace

TTF_Font* DialogFont()
{
    TTF_Font* font = OpenFont(FontKind::Japanese, TextPixels);
    return font ? font : OpenFont(FontKind::Sans, TextPixels);
}

Platform::DialogSource& SdlDialogs()
{
    // One instance, built on first use.
    static SdlDialogSource dialogs;
    return dialogs;
}

}  // namespace Platform
