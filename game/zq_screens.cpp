// Title screen, new-game set-up, the ranking screen's firework and the game-over text.
#include "game/zq_main.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
// The explosion, then five frames past its last image: a pause before the next one.
constexpr int FireworkLastFrame = ExplosionImages.Count + 4;
const AnsiString CreditLine = "Mivo ( September 2001 )";
}  // namespace

void TForm1::RunTitle()
{
    TCanvas* canvas = I1->Canvas;
    canvas->Font->Size = 9;
    canvas->Brush->Style = bsClear;
    canvas->Font->Color = RGB(128, 128, 0);
    canvas->TextOut(140, 191, CreditLine);
    canvas->Font->Color = RGB(255, 255, 0);
    canvas->TextOut(139, 190, CreditLine);
    ILT->Draw(canvas, 85, 62, 0);
    DrawGlyphText(75, 215, gsNormal, 21, "HIT SPACEBAR TO START");
    DrawGlyphText(135, 240, gsNormal, 11, "ESC TO EXIT");
    // The latch is left set: the new-game set-up sets it, so the starting press does not fire.
    PollFireButton();
    if (FirePressed())
        EnterPhase(gpStart);
}

void TForm1::NewGame()
{
    TCanvas* canvas = I1->Canvas;
    Score = 0;
    HighScores[RankingRows] = HighScores[0];
    canvas->Brush->Style = bsClear;
    canvas->Font->Color = RGB(255, 255, 0);
    Player.X = ScreenWidth / 2;
    Player.Y = 253;
    Player.Bank = BankLevel;
    Shot.State = ssReady;
    Shot.X = -40;
    Shot.Y = -40;
    ResetEnemies();
    ResetParticles();
    SoundRequest = 0;
    Dying = 0;
    FlashTimer = 0;
    DeathFrame = 0;
    Count = 1500;
    FireLatch = 1;
    EnterPhase(gpPlay);
}

// The firework lives in the Player record while the ranking screen shows.
void TForm1::RunFirework()
{
    if (Player.FireworkOn == 0) {
        Player.X = GameRandom() % 300 + 50;
        Player.Y = GameRandom() % 200 + 50;
        Player.Bank = 0;
        Player.FireworkOn = 1;
        SpawnBurst(Player.X, Player.Y, 20, 8, 20);
        return;
    }
    IL96->Draw(I1->Canvas, Player.X - 48, Player.Y - 48, ExplosionImages.First + Player.Bank);
    Player.Bank += 1;
    if (Player.Bank > FireworkLastFrame)
        Player.FireworkOn = 0;
}

void TForm1::DrawGameOver()
{
    DrawGlyphText(147, 150, gsNormal, 9, "GAME OVER");
}
