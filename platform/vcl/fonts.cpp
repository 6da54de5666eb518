// Finding and opening the system's fonts for the canvas text and the dialogs.
#include "platform/vcl/fonts.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace Platform {

namespace {
// Canvas text is a narrow sans face, drawn without smoothing: as 9-point bold was on the desktop
// the game was made for, it sits crisp beside the pixel art.
const char* const SansPaths[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"};
const char* const SansBoldPaths[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf"};
const char* const JapanesePaths[] = {"/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                                     "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};

AnsiString FontConfigMatch(const char* pattern)
{
    const AnsiString command = AnsiString("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char buffer[1024];
    AnsiString file;
    while (std::fgets(buffer, sizeof buffer, pipe))
        file += buffer;
    pclose(pipe);
    return file;
}

bool Readable(const AnsiString& path)
{
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}
}  // namespace

AnsiString FindFontFile(FontKind kind)
{
    auto first = [](const auto& paths, const char* pattern) -> AnsiString {
        for (const char* p : paths)
            if (Readable(p))
                return p;
        const AnsiString matched = FontConfigMatch(pattern);
        return Readable(matched) ? matched : "";
    };
    switch (kind) {
        case FontKind::Sans: return first(SansPaths, "Liberation Sans Narrow");
        case FontKind::SansBold: return first(SansBoldPaths, "Liberation Sans Narrow:bold");
        case FontKind::Japanese: return first(JapanesePaths, "VL Gothic:lang=ja");
    }
    return "";
}

TTF_Font* OpenFont(FontKind kind, int pixelSize)
{
    struct Closer {
        void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
    };
    static std::map<std::pair<FontKind, int>, std::unique_ptr<TTF_Font, Closer>> fonts;
    static std::map<FontKind, AnsiString> files;
    if (!TTF_WasInit() && TTF_Init() != 0)
        return nullptr;
    auto& slot = fonts[{kind, pixelSize}];
    if (slot)
        return slot.get();
    if (!files.count(kind))
        files[kind] = FindFontFile(kind);
    if (files[kind].empty())
        return nullptr;
    slot.reset(TTF_OpenFont(files[kind].c_str(), pixelSize));
    // Hinted for one-bit output, so unsmoothed strokes land on whole pixels.
    if (slot && kind != FontKind::Japanese)
        TTF_SetFontHinting(slot.get(), TTF_HINTING_MONO);
    return slot.get();
}

}  // namespace Platform
