// The box-line finder on boxes drawn here as the dialogs draw them: lines rendered in the dialogs'
// font and blended by SDL onto the box's grey, one line skip apart.
#include "tests/e2e/reader/dialog_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/sdl_dialog.h"

using namespace Platform;
using namespace ScreenReader;

namespace {

constexpr int Margin = 20;
const std::string FullScreen = "フルスクリーンモードで起動しますか？（要DirectX）";
const std::string CreateScores = "ZQ2_sco.dat を作成します。";

class DialogLines : public testing::Test {
protected:
    void SetUp() override
    {
        FFont = DialogFont();
        if (!FFont)
            GTEST_SKIP() << "no font for the dialogs (scripts/deps.sh installs fonts-vlgothic)";
    }

    // A box of the given grey holding the lines from the margin down, and a button's frame to
    // the right of the line `besideLine` when it is not -1.
    TPixelBuffer Box(const std::vector<std::string>& lines, Uint8 grey = 240, int besideLine = -1)
    {
        SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, 480, 140, 32, SDL_PIXELFORMAT_RGB888);
        SDL_FillRect(box, nullptr, SDL_MapRGB(box->format, grey, grey, grey));
        const int skip = TTF_FontLineSkip(FFont);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SDL_Surface* s =
                TTF_RenderUTF8_Blended(FFont, lines[i].c_str(), SDL_Color{0, 0, 0, 255});
            SDL_Rect at{Margin, Margin + int(i) * skip, s->w, s->h};
            SDL_BlitSurface(s, nullptr, box, &at);
            if (int(i) == besideLine) {
                const SDL_Rect frame{at.x + s->w + 8, at.y + 2, 2, 6};
                SDL_FillRect(box, &frame, SDL_MapRGB(box->format, 173, 173, 173));
            }
            SDL_FreeSurface(s);
        }
        TPixelBuffer picture;
        picture.Resize(box->w, box->h);
        for (int y = 0; y < box->h; ++y)
            for (int x = 0; x < box->w; ++x) {
                const auto* row = static_cast<const Uint8*>(box->pixels) + y * box->pitch;
                Uint8 r, g, b;
                SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], box->format, &r, &g, &b);
                picture.Pixels[std::size_t(y) * box->w + x] = std::uint32_t(RGB(r, g, b));
            }
        SDL_FreeSurface(box);
        return picture;
    }
    int LineY(int index) const { return Margin + index * TTF_FontLineSkip(FFont); }

    TTF_Font* FFont = nullptr;
};

// Each line is found where it is drawn, alone on its band, on the box's grey or another.
TEST_F(DialogLines, FindsEachLineWhereItIsDrawn)
{
    const std::vector<std::string> lines = {FullScreen, CreateScores, "waveファイルがありません"};
    for (Uint8 grey : {240, 255, 200}) {
        const TPixelBuffer box = Box(lines, grey);
        int fromY = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineSearch s = FindLine(box, FFont, lines[i], fromY);
            EXPECT_TRUE(s.Found && s.Alone) << lines[i] << " on grey " << int(grey);
            EXPECT_EQ(s.X, Margin) << lines[i];
            EXPECT_EQ(s.Y, LineY(int(i))) << lines[i];
            EXPECT_EQ(s.Off, 0) << lines[i];
            EXPECT_GT(s.Inked, 0) << lines[i];
            fromY = s.Y + 1;
        }
    }
}

struct AbsentCase {
    const char* Name;
    std::string Line;
};
// Cases show by name in test listings, not as bytes.
void PrintTo(const AbsentCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Lines that differ from what the box shows by a character, by more, or in part only.
const AbsentCase AbsentCases[] = {
    {"OneCharacterDiffers", "ZQ2_sco.dat を作成しました。"},
    {"LastCharacterDiffers", "ZQ2_sco.dat を作成します！"},
    {"Longer", CreateScores + "よ"},
    {"LongerAscii", "ZQ2_sco.dat を作成します。 OK"},
    {"OtherBoxText", "waveファイルがありません（または損傷しています）"},
    {"SameWidthOtherLetters", "ZQ3_sco.dat を作成します。"},
};

class DialogAbsentLines : public DialogLines, public testing::WithParamInterface<AbsentCase> {};

TEST_P(DialogAbsentLines, AreNotFound)
{
    const TPixelBuffer box = Box({FullScreen, CreateScores});
    const LineSearch s = FindLine(box, FFont, GetParam().Line, 0);
    EXPECT_FALSE(s.Found) << "at " << s.X << "," << s.Y;
    EXPECT_GT(s.Off, 0);
}

INSTANTIATE_TEST_SUITE_P(Reader, DialogAbsentLines, testing::ValuesIn(AbsentCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Found but not alone: the scripts take this as the line not being the box's line.
TEST_F(DialogLines, MoreOnTheBandIsNotAlone)
{
    const LineSearch prefix = FindLine(Box({CreateScores}), FFont, "ZQ2_sco.dat を作成", 0);
    EXPECT_FALSE(prefix.Found && prefix.Alone);
    const LineSearch beside = FindLine(Box({CreateScores}, 240, 0), FFont, CreateScores, 0);
    EXPECT_TRUE(beside.Found);
    EXPECT_FALSE(beside.Alone);
}

TEST_F(DialogLines, SearchStartsAtFromY)
{
    const TPixelBuffer box = Box({FullScreen, CreateScores});
    EXPECT_FALSE(FindLine(box, FFont, FullScreen, LineY(0) + 1).Found);
    EXPECT_EQ(FindLine(box, FFont, CreateScores, LineY(0) + 1).Y, LineY(1));
    EXPECT_FALSE(FindLine(box, FFont, CreateScores, 1000).Found);
}

// A picture too small for the line, or none at all, finds nothing and reads nothing outside it.
TEST_F(DialogLines, PictureSmallerThanTheLine)
{
    TPixelBuffer small;
    small.Resize(40, 10);
    EXPECT_FALSE(FindLine(small, FFont, CreateScores, 0).Found);
    EXPECT_FALSE(FindLine(TPixelBuffer{}, FFont, CreateScores, 0).Found);
}

// SDL_ttf renders no empty line: the reader says so rather than finding it anywhere.
TEST_F(DialogLines, EmptyLineIsAnError)
{
    try {
        FindLine(Box({CreateScores}), FFont, "", 0);
        ADD_FAILURE() << "an empty line searched for without an error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("SDL_ttf cannot render the line"), std::string::npos) << e.Message;
    }
}

}  // namespace
