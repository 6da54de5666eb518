// The frame routine: pacing, the star field, the HUD, the phase machine and presenting.
#include "game/zq_main.h"

using namespace Platform;

DWORD LastFrameTime = 0;

DWORD FrameTimeRemaining(DWORD now, DWORD last)
{
    const DWORD elapsed = now - last;
    return elapsed >= FrameInterval ? 0 : FrameInterval - elapsed;
}

// Sleeps to the deadline rather than polling the clock for the last milliseconds, so the wait
// costs no processor time; a fresh reading after each sleep decides, so however early a sleep
// should end, no frame starts before 37 ms.
void TForm1::WaitForFrame()
{
    while (FrameTimeRemaining(timeGetTime(), LastFrameTime) != 0) {
        SleepUntil(LastFrameTime + FrameInterval);
    }
    LastFrameTime = timeGetTime();
}

// Each phase counts its own frames, from its first.
void TForm1::EnterPhase(int phase)
{
    Phase = phase;
    PhaseTimer = 0;
}

void TForm1::EnterRankingFromTitle()
{
    EnterPhase(gpRanking);
    Score = 0;
    RankDone = 0;
    Player.FireworkOn = 0;
    FireLatch = 1;
}

void TForm1::EnterRankingAfterGame()
{
    EnterPhase(gpRanking);
    FireLatch = 1;
    RankDone = 0;
    Player.FireworkOn = 0;
}

void TForm1::RunPhase()
{
    switch (Phase) {
        case gpTitle: {
            // Counted before the title's own work, as a press there starts a new phase: the
            // time-out wins over a press in the same frame.
            const bool timedOut = ++PhaseTimer > 150;
            RunTitle();
            if (timedOut) {
                EnterRankingFromTitle();
            }
            break;
        }
        case gpStart: NewGame(); break;  // which enters play
        case gpPlay: RunPlay(); break;
        case gpRanking:
            PollFireButton();
            if (FirePressed()) {
                EnterPhase(gpTitle);
                FireLatch = 1;
            }
            if (++PhaseTimer > 150) {
                EnterPhase(gpTitle);
            }
            RunFirework();
            RunRanking();
            break;
        case gpGameOver:
            DrawGameOver();
            if (++PhaseTimer > 100) {
                EnterRankingAfterGame();
            }
            PollFireButton();
            if (FirePressed()) {
                EnterRankingAfterGame();
            }
            break;
        default: break;
    }
}

void TForm1::RunFrame(TObject*, bool& Done)
{
    WaitForFrame();
    ScrollStars();
    DrawHud();
    UpdateTrails();
    RunPhase();
    UpdateParticles();
    ReleaseTappedKeys();
    const TRect whole = I2->Canvas->ClipRect;
    I2->Canvas->CopyRect(whole, I1->Canvas, whole);
    Done = false;
}
