// A headless main window for gameplay tests: scripted random draws, joystick and wave player,
// and image lists whose images are solid squares coloured by list and index, so a pixel of the
// drawing surface tells which image was drawn there.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/zq_main.h"
#include "platform/audio/sound.h"
#include "platform/core/clock.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/joystick.h"
#include "tests/doubles/game_doubles.h"
#include "tests/doubles/platform_doubles.h"

using namespace Platform;
using namespace Doubles;

// Tags that tell the image lists apart in a pixel's green byte.
enum TListTag { tagFont0 = 1, tagIL24, tagIL80, tagIL96, tagSpa8, tagISC, tagFont2, tagILT };

struct TDrawnImage {
    int Tag = 0;
    int Index = -1;
    friend bool operator==(const TDrawnImage&, const TDrawnImage&) = default;
};

inline TColor CodedColour(int tag, int index)
{
    return RGB(index + 1, tag * 16, 0xC8);
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::UseHeadless();
        ZqRandom::SetRandomSource(&Random);
        Platform::SetJoystickSource(&Joystick);
        Platform::SetWavePlayer(&Waves);
        // No playback thread: it would move the test clocks with its sleeps.
        VantrelMidiSystem::TVantrelMidiPlayThread::SetManualCycles(true);
        Form = new TForm1(nullptr);
        Form->FillDirectionTables();
        Form->SetUpCanvas();
        Code(Form->Font0, tagFont0, ZqLayout::GlyphStrip.Count);
        Code(Form->IL24, tagIL24, ZqLayout::Sprites24.Count);
        Code(Form->IL80, tagIL80, ZqLayout::Sprites80.Count);
        Code(Form->IL96, tagIL96, ZqLayout::Sprites96.Count);
        Code(Form->Spa8, tagSpa8, ZqLayout::SparkStrip.Count);
        Code(Form->ISC, tagISC, ZqLayout::LabelStrip.Count);
        Code(Form->Font2, tagFont2, ZqLayout::DigitStrip.Count);
        Code(Form->ILT, tagILT, ZqLayout::LogoStrip.Count);
        ClearSurface();
    }

    void TearDown() override
    {
        delete Form;
        VantrelMidiSystem::TVantrelMidiPlayThread::SetManualCycles(false);
        Platform::SetWavePlayer(nullptr);
        Platform::SetJoystickSource(nullptr);
        ZqRandom::SetRandomSource(nullptr);
    }

    static void Code(TImageList* list, int tag, int count)
    {
        list->Clear();
        TBitmap picture;
        picture.SetSize(list->Width, list->Height);
        for (int i = 0; i < count; i++) {
            std::fill(picture.Buffer().Pixels.begin(), picture.Buffer().Pixels.end(),
                      static_cast<std::uint32_t>(CodedColour(tag, i)));
            list->AddMasked(&picture, clBlack);
        }
    }

    void ClearSurface()
    {
        auto& pixels = Form->I1->Canvas->Buffer().Pixels;
        std::fill(pixels.begin(), pixels.end(), 0u);
    }

    TColor Pixel(int x, int y) const { return Form->I1->Canvas->GetPixel(x, y); }

    // Which coded image covers (x, y) of the drawing surface; Tag 0 when none does.
    TDrawnImage ImageAt(int x, int y) const
    {
        const TColor c = Pixel(x, y);
        if (c < 0 || GetBValue(c) != 0xC8 || GetGValue(c) % 16 != 0)
            return {};
        return {GetGValue(c) / 16, GetRValue(c) - 1};
    }

    // Text drawn by the canvas font from (x, y) on, one line high: how many glyphs (runs of
    // columns holding a lit pixel) and how wide their pixels reach.
    struct TDrawnText {
        int Glyphs = 0;
        int Width = 0;
    };
    TDrawnText TextFrom(int x, int y) const
    {
        TDrawnText text;
        int first = -1, last = -1;
        bool inGlyph = false;
        for (int xx = x - 2; xx < x + 60; xx++) {
            bool lit = false;
            for (int yy = y - 2; yy < y + 16; yy++)
                lit = lit || Pixel(xx, yy) != clBlack;
            if (lit && !inGlyph)
                text.Glyphs++;
            if (lit) {
                first = first < 0 ? xx : first;
                last = xx;
            }
            inGlyph = lit;
        }
        text.Width = first < 0 ? 0 : last - first + 1;
        return text;
    }

    // Whether drawn text reaches as far as `text` in the canvas font and further than `text`
    // without its last character: tells "100" from "10" and from "1000".
    bool DrawnAs(const TDrawnText& drawn, const AnsiString& text) const
    {
        TCanvas* canvas = Form->I1->Canvas;
        return drawn.Width > canvas->TextWidth(text.substr(0, text.size() - 1)) &&
               drawn.Width <= canvas->TextWidth(text);
    }

    // A game in its first play frame, the enemies parked far off the field so nothing collides.
    void StartGame()
    {
        Form->NewGame();
        ParkEnemies();
    }

    void ParkEnemies()
    {
        for (TEnemy& e : Form->Enemies) {
            e.X = -1000;
            e.Speed = 0;
            e.Heading = 0;
            e.Timer = 0;
        }
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            Form->RunPlay();
    }

    TForm1* Form = nullptr;
    ScriptedRandom Random;
    ScriptedJoystick Joystick;
    RecordingWavePlayer Waves;
};
