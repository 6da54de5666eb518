// The two star pictures, their scrolling, and the bullet direction tables.
#include <cmath>

#include "game/zq_main.h"

using namespace Platform;

namespace {
// Fills the whole clip rectangle, so nothing drawn earlier on the picture shows through.
void FillBlack(TCanvas* canvas)
{
    canvas->Brush->Color = clBlack;
    canvas->Brush->Style = bsSolid;
    canvas->FillRect(canvas->ClipRect);
}

// One star at a random place; x is drawn before y.
void RandomStar(TCanvas* canvas, TColor color)
{
    const int x = GameRandom() % ScreenWidth;
    const int y = GameRandom() % ScreenHeight;
    canvas->Pixels[x][y] = color;
}
}  // namespace

// Works on I0 and copies the result out, so MakeBackgroundStars, which repaints I0 and whose
// picture ScrollStars reads, must come after it. IL400 keeps this layer masked on black, so only
// its stars draw over the scrolled background. Scratch must be set on entry; it is freed and
// cleared here.
void TForm1::MakeForegroundLayer()
{
    FillBlack(I0->Canvas);
    for (int i = 0; i < 40; ++i) {
        RandomStar(I0->Canvas, clYellow);
        RandomStar(I0->Canvas, clAqua);
    }
    Scratch->SetSize(ScreenWidth, ScreenHeight);
    const TRect layer = Rect(0, 0, ScreenWidth, ScreenHeight);
    Scratch->Canvas->CopyRect(layer, I0->Canvas, layer);
    IL400->AddMasked(Scratch, clBlack);
    delete Scratch;
    Scratch = nullptr;
}

void TForm1::MakeBackgroundStars()
{
    FillBlack(I0->Canvas);
    const TColor colours[3] = {clTeal, clGray, clLime};
    for (int i = 0; i < 40; ++i) {
        for (TColor colour : colours) {
            const int x = GameRandom() % ScreenWidth;
            const int y = GameRandom() % ScreenHeight;
            I0->Canvas->Pixels[x][y] = colour;
            // Each star is drawn at y and at y + 300, so the picture repeats every 300 rows and
            // any 300-row window ScrollStars copies is whole.
            I0->Canvas->Pixels[x][y + ScreenHeight] = colour;
        }
    }
}

void TForm1::FillDirectionTables()
{
    // 6.28318 falls just short of two pi, which is why the quarter turns come out as 15.
    for (int i = 0; i < 16; ++i) {
        const double angle = i * 6.28318 * 0.0625;
        CosTable[i] = static_cast<int>(std::cos(angle) * 16);
        SinTable[i] = static_cast<int>(std::sin(angle) * 16);
    }
}

void TForm1::ScrollStars()
{
    // StarScroll falls one row every second frame; below 0 it jumps to 300, whose rows hold the
    // same stars as row 0.
    if (++ScrollDivider > 1) {
        --StarScroll;
        ScrollDivider = 0;
    }
    if (StarScroll < 0) {
        StarScroll = ScreenHeight;
    }
    I1->Canvas->CopyRect(Rect(0, 0, ScreenWidth, ScreenHeight), I0->Canvas,
                         Rect(0, StarScroll, ScreenWidth, StarScroll + ScreenHeight));

    // LayerScroll runs 1 to 300, then 0. At 100, for example, the first draw covers rows 100 to
    // 399 and the second, at -200, fills rows 0 to 99.
    if (++LayerScroll > ScreenHeight) {
        LayerScroll = 0;
    }
    IL400->Draw(I1->Canvas, 0, LayerScroll, 0);
    IL400->Draw(I1->Canvas, 0, LayerScroll - ScreenHeight, 0);
}
