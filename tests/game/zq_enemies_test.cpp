// Enemies and their bullets: the starting line-up, the patrol, both collision windows, the
// bullet field, the bonus enemy's reaction and a shooter's sweep of bullets.
#include "tests/game/play_fixture.h"

using namespace Platform;

namespace {

// A moving bullet's step in each of the 16 directions, worked out by hand: the direction tables
// hold sin and cos of i/16 of a turn times 16, cut toward zero, with the quarter turns at 15 (not
// 16) since the game's turn falls just short of two pi; the bullet moves back along them by 14/16,
// again cut toward zero.
struct Step {
    int DX, DY;
};
// Direction 1 worked through: 16 cos 22.5° ≈ 14.78 cuts to 14 and 16 sin 22.5° ≈ 6.12 cuts to 6;
// times 14/16 they give 12.25 and 5.25, which cut to 12 and 5 and are taken backwards as (-12,
// -5).
constexpr Step BulletSteps[16] = {
    {-14, 0}, {-12, -5}, {-9, -9}, {-5, -12}, {0, -13}, {5, -12}, {9, -9}, {12, -5},
    {13, 0},  {12, 5},   {9, 9},   {5, 12},   {0, 13},  {-5, 12}, {-9, 9}, {-12, 5},
};

class EnemyTest : public GameTest {
protected:
    // The ship sits at (200, 253), where the bullet tests aim, with the shot ready rather than
    // flying.
    void SetUp() override
    {
        GameTest::SetUp();
        StartGame();
        Form->Shot.State = ssReady;
        Form->Player.X = 200;
        Form->Player.Y = 253;
    }

    // One enemy in play at (x, y), standing still, the others parked.
    TEnemy& Place(int index, int kind, int x, int y)
    {
        // Returned so a test can set Speed, Heading, Spin or Timer next.
        TEnemy& e = Form->Enemies[index];
        e.Kind = kind;
        e.X = x;
        e.Y = y;
        return e;
    }

    void FlyShotAt(int x, int y)
    {
        Form->Shot.State = ssFlying;
        Form->Shot.X = x;
        Form->Shot.Y = y;
    }

    // A bullet that stays where it is put.
    TEnemyBullet& StillBullet(int slot, int x, int y)
    {
        TEnemyBullet& b = Form->EnemyBullets[slot];
        b = {1, x, y, 0, 0, 0};
        return b;
    }

    // Sums the Active field across the bullet pool.
    int ActiveBullets() const
    {
        int n = 0;
        for (const TEnemyBullet& b : Form->EnemyBullets)
            n += b.Active;
        return n;
    }
};

TEST_F(EnemyTest, ResetLinesUpFiveEnemiesFromOneDrawEach)
{
    // Every bullet is made active first, so the last check shows that the reset clears them.
    for (TEnemyBullet& b : Form->EnemyBullets)
        b.Active = 1;
    // One draw per enemy: 199 and 200 fall on either side of the heading change, and 1000 is
    // expected to land at X 200, like 200 itself.
    Random.Queue = {399, 200, 199, 0, 1000};
    const int draws = Random.Draws;
    Form->ResetEnemies();
    EXPECT_EQ(Random.Draws - draws, 5);
    // The expected rows step Y by 38 and speed by 2 per enemy, alternate Reverse, and give the
    // bonus enemy alone spin 4.
    struct {
        int X, Y, Heading, Speed, Kind, Spin, Reverse;
    } const expect[] = {
        {399, 24, 1, 4, ekBonus, 4, 0},     {200, 62, 1, 6, ekShooter, 5, 1},
        {199, 100, 0, 8, ekShooter, 5, 0},  {0, 138, 0, 10, ekShooter, 5, 1},
        {200, 176, 1, 12, ekShooter, 5, 0},
    };
    for (int k = 0; k < EnemyCount; k++) {
        const TEnemy& e = Form->Enemies[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(e.X, expect[k].X);
        EXPECT_EQ(e.Y, expect[k].Y);
        EXPECT_EQ(e.Heading, expect[k].Heading);
        EXPECT_EQ(e.Speed, expect[k].Speed);
        EXPECT_EQ(e.Kind, expect[k].Kind);
        EXPECT_EQ(e.Spin, expect[k].Spin);
        EXPECT_EQ(e.Reverse, expect[k].Reverse);
        EXPECT_EQ(e.Timer, 0);
    }
    EXPECT_EQ(ActiveBullets(), 0);
}

TEST_F(EnemyTest, PatrolTurnsBeyondTheEdges)
{
    // Heading 0 raises X and 1 lowers it; each first step passes an edge, above 380 or below 22,
    // and the later steps come back.
    struct {
        int X, Speed, Heading;
        std::vector<int> Path;
    } const cases[] = {
        {378, 12, 0, {390, 378, 366}},
        {22, 4, 1, {18, 22, 26}},
        {380, 4, 0, {384, 380, 376}},
        {-50, 4, 1, {-54, -50, -46}},  // a start outside the span runs on until it turns
    };
    for (const auto& c : cases) {
        TEnemy& e = Place(4, ekShooter, c.X, 176);
        e.Speed = c.Speed;
        e.Heading = c.Heading;
        std::vector<int> path;
        for (size_t i = 0; i < c.Path.size(); i++) {
            Form->UpdateEnemies();
            path.push_back(e.X);
        }
        EXPECT_EQ(path, c.Path) << "from " << c.X;
    }
}

TEST_F(EnemyTest, ShotHitWindowIsInclusive)
{
    struct {
        int DX, DY;
        bool Hit;
    } const cases[] = {
        {44, 0, true},    {-44, 0, true}, {0, 29, true},   {0, -29, true}, {44, 29, true},
        {-44, -29, true}, {45, 0, false}, {-45, 0, false}, {0, 30, false}, {0, -30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.DX << ", " << c.DY);
        // Reset for each case, so a change left by an earlier case cannot hide one from this case.
        Form->Score = 2500;
        Form->Count = 900;
        Form->SoundRequest = 0;
        // Timer cleared for each case, since a hit sets it to 16.
        Place(2, ekShooter, 200, 100).Timer = 0;
        // The window reaches 44 either side and 29 above or below, both ends counted.
        FlyShotAt(200 - c.DX, 100 - c.DY);
        Form->UpdateEnemies();
        EXPECT_EQ(Form->Shot.State == ssBursting, c.Hit);
        EXPECT_EQ(Form->Enemies[2].Timer, c.Hit ? 16 : 0);
        EXPECT_EQ(Form->SoundRequest, c.Hit ? 3 : 0);
        // A shooter hit only stops the shooter: it earns nothing and costs nothing.
        EXPECT_EQ(Form->Score, 2500);
        EXPECT_EQ(Form->Count, 900);
        EXPECT_EQ(Form->Popups[0].Timer, 0) << "no pop-up for a shooter";
    }
}

TEST_F(EnemyTest, OneShotHitsOnlyTheLowestNumberedEnemy)
{
    // The shot at (205, 105) lies within both enemies' windows; the lower index takes the hit and
    // the shot stops there.
    Place(1, ekShooter, 200, 100);
    Place(2, ekShooter, 210, 110);
    FlyShotAt(205, 105);
    Form->UpdateEnemies();
    EXPECT_EQ(Form->Enemies[1].Timer, 16);
    EXPECT_EQ(Form->Enemies[2].Timer, 0);
    EXPECT_EQ(Form->Shot.Frame, 0);
    EXPECT_EQ(Form->SoundRequest, 3);
}

TEST_F(EnemyTest, OnlyAFlyingShotHits)
{
    for (int state : {ssReady, ssBursting, ssParked}) {
        Place(1, ekShooter, 200, 100);
        Form->Shot = {state, 200, 100, 0};
        Form->UpdateEnemies();
        EXPECT_EQ(Form->Enemies[1].Timer, 0) << "shot state " << state;
    }
}

TEST_F(EnemyTest, BulletHitWindowAndFlashProtection)
{
    struct {
        // A bullet within 18 each way of the ship hits unless FlashTimer is nonzero; a hit costs
        // 200 Count, requests sound 2, sets the flash to 30 and bursts 30 particles of types below
        // 6.
        int DX, DY, Flash;
        bool Hit;
    } const cases[] = {
        {18, 18, 0, true},  {-18, -18, 0, true}, {0, 0, 0, true},
        {19, 0, 0, false},  {0, 19, 0, false},   {-19, 0, 0, false},
        {0, -19, 0, false}, {0, 0, 1, false},    {0, 0, 30, false},
    };
    for (const auto& c : cases) {
        Form->Count = 1000;
        Form->SoundRequest = 0;
        Form->FlashTimer = c.Flash;
        // Particles are cleared for each case so the burst count belongs to this case alone.
        Form->ResetParticles();
        TEnemyBullet& b = StillBullet(0, 200 + c.DX, 253 + c.DY);
        Form->UpdateEnemies();
        SCOPED_TRACE(::testing::Message() << c.DX << ", " << c.DY << " flash " << c.Flash);
        EXPECT_EQ(Form->Count, c.Hit ? 800 : 1000);
        EXPECT_EQ(Form->SoundRequest, c.Hit ? 2 : 0);
        EXPECT_EQ(Form->FlashTimer, c.Hit ? 30 : c.Flash);
        EXPECT_EQ(b.Active, 1) << "a bullet stays in flight after a hit";
        int burst = 0;
        for (const TParticle& p : Form->Particles) {
            burst += p.Active;
            if (p.Active) {
                EXPECT_LT(p.Type, 6);
            }
        }
        EXPECT_EQ(burst, c.Hit ? 30 : 0);
        // Freed so slot 0 is empty for the next case.
        b.Active = 0;
    }
}

TEST_F(EnemyTest, BulletLeavesTheFieldPastItsLimits)
{
    // The bullet stays while X is within -20..460 and Y within -20..320, limits included.
    struct {
        int X, Y;
        bool Stays;
    } const cases[] = {
        {460, 100, true}, {461, 100, false}, {-20, 100, true}, {-21, 100, false},
        {100, 320, true}, {100, 321, false}, {100, -20, true}, {100, -21, false},
    };
    for (const auto& c : cases) {
        TEnemyBullet& b = StillBullet(5, c.X, c.Y);
        Form->UpdateEnemies();
        EXPECT_EQ(b.Active == 1, c.Stays) << c.X << ", " << c.Y;
        b.Active = 0;
    }
}

TEST_F(EnemyTest, MovingBulletStepsByItsDirectionAndLeavesADot)
{
    for (int direction = 0; direction < 16; direction++) {
        Form->ResetParticles();
        TEnemyBullet& b = Form->EnemyBullets[0];
        // A bullet with its frame at 3, which is expected back at 0 after the step.
        b = {1, 100, 100, 3, 1, direction};
        // One update moves it by the table and leaves a dot at its new place, in slot 0 since the
        // pool was just reset.
        Form->UpdateEnemies();
        EXPECT_EQ(b.X, 100 + BulletSteps[direction].DX) << "direction " << direction;
        EXPECT_EQ(b.Y, 100 + BulletSteps[direction].DY) << "direction " << direction;
        EXPECT_EQ(b.Frame, 0);
        const TParticle& dot = Form->Particles[0];
        EXPECT_EQ(dot.Active, 1);
        EXPECT_EQ(dot.Type, ptDot);
        EXPECT_EQ(dot.X, b.X);
        EXPECT_EQ(dot.Y, b.Y);
        b.Active = 0;
    }
}

// The score of a second hit on the bonus enemy, framesAfter frames after the first.
int SecondHitScore(TForm1& form, int framesAfter)
{
    // The first hit and framesAfter - 1 plain updates put the second hit on the framesAfter-th
    // update after the first; the return is the score that hit alone adds.
    form.Score = 0;
    form.Count = 1000;
    form.Enemies[0].Timer = 0;
    form.ResetParticles();
    auto hit = [&] {
        // Each hit aims a flying shot at the bonus enemy's current place.
        form.Shot = {ssFlying, form.Enemies[0].X, form.Enemies[0].Y, 0};
        form.UpdateEnemies();
    };
    hit();
    for (int i = 1; i < framesAfter; i++)
        form.UpdateEnemies();
    const int before = form.Score;
    hit();
    return form.Score - before;
}

TEST_F(EnemyTest, BonusSecondHitIsWorthMoreWhileItReacts)
{
    TEnemy& bonus = Place(0, ekBonus, 200, 24);
    // Speed 0 keeps the bonus enemy in place, so both pop-ups read at (200, 24).
    bonus.Speed = 0;
    struct {
        int FramesAfter;
        int Second;
    } const cases[] = {{1, 1000}, {127, 1000}, {128, 100}, {200, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(SecondHitScore(*Form, c.FramesAfter), c.Second)
            << c.FramesAfter << " frames after";
        EXPECT_EQ(Form->Count, 1200) << "each hit adds 100 to COUNT";
        EXPECT_EQ(Form->SoundRequest, 4);
        EXPECT_EQ(Form->Popups[0].Kind, 0);
        // Kind 1 pop-ups show 1000 and kind 0 show 100.
        EXPECT_EQ(Form->Popups[1].Kind, c.Second == 1000 ? 1 : 0);
        EXPECT_EQ(Form->Popups[1].Timer, 80);
        // The second pop-up alone, where the first would cover it.
        Form->Popups[0].Timer = 0;
        ClearSurface();
        Form->UpdatePopups();
        const char* text = c.Second == 1000 ? "1000" : "100";
        EXPECT_TRUE(DrawnAs(TextFrom(200, 24), text)) << "the pop-up does not read " << text;
        // Emptied for the next case, which also starts again from Score 0 and Count 1000.
        for (TScorePopup& popup : Form->Popups)
            popup = {};
        Form->ResetParticles();
    }
}

TEST_F(EnemyTest, BonusKeepsPatrollingAndItsRingGrowsToItsLimit)
{
    TEnemy& bonus = Place(0, ekBonus, 200, 150);
    bonus.Speed = 4;
    bonus.Heading = 0;
    FlyShotAt(200, 150);
    Form->UpdateEnemies();  // moves to 204, then the hit
    ASSERT_EQ(bonus.Timer, 128);
    std::vector<int> rings;
    for (int i = 0; i < 15; i++) {
        // The ring grows by one each frame up to its limit of 13.
        Form->UpdateEnemies();
        rings.push_back(bonus.Ring);
    }
    EXPECT_EQ(rings, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 13}));
    // The patrol continues through the reaction: 15 steps of 4 from 204 reach 264.
    EXPECT_EQ(bonus.X, 204 + 4 * 15);
    // Spin 4 from the starting line-up steps once per frame and wraps at 16: (4 + 15) % 16 = 3.
    EXPECT_EQ(bonus.Spin, (4 + 15) % 16);
    EXPECT_EQ(ActiveBullets(), 0) << "the bonus enemy never fires";
}

TEST_F(EnemyTest, ShooterSweepsSixteenDirectionsStandingStill)
{
    // From spin 5 the spin steps first, then the bullet leaves opposite it: spin 6 fires
    // direction 14, and so on round the circle.
    struct {
        // A bullet leaves eight directions round from the spin: spin 6 fires 14, and with Reverse
        // the spin steps down, so spin 4 fires 12.
        int Reverse;
        std::vector<int> Directions;
    } const cases[] = {
        {0, {14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {1, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reverse " << c.Reverse);
        for (TEnemyBullet& b : Form->EnemyBullets)
            b.Active = 0;
        TEnemy& e = Place(3, ekShooter, 200, 150);
        e.Speed = 10;
        e.Heading = 0;
        e.Spin = 5;
        e.Reverse = c.Reverse;
        e.Timer = 0;
        FlyShotAt(210, 150);
        Form->UpdateEnemies();  // patrols to 210, then the hit stops it
        ASSERT_EQ(e.Timer, 16);
        for (int frame = 1; frame <= 17; frame++) {
            // Records which slots were in use before the update, so a newly fired bullet shows as
            // a slot that turned active.
            bool wasActive[EnemyBulletCount];
            for (int i = 0; i < EnemyBulletCount; i++)
                wasActive[i] = Form->EnemyBullets[i].Active;
            Form->UpdateEnemies();
            // The enemy stands at 210 for its 16 reaction frames and patrols on to 220 on the
            // 17th.
            EXPECT_EQ(e.X, frame <= 16 ? 210 : 220) << "frame " << frame;
            // The bullet fired this frame has already made its first step.
            int fired = 0;
            for (int i = 0; i < EnemyBulletCount; i++) {
                const TEnemyBullet& b = Form->EnemyBullets[i];
                if (wasActive[i] || !b.Active)
                    continue;
                fired++;
                ASSERT_LE(frame, 16) << "fired after the reaction ended";
                const int d = c.Directions[frame - 1];
                EXPECT_EQ(b.Direction, d) << "frame " << frame;
                EXPECT_EQ(b.X, 210 + BulletSteps[d].DX) << "frame " << frame;
                EXPECT_EQ(b.Y, 150 + BulletSteps[d].DY) << "frame " << frame;
            }
            EXPECT_EQ(fired, frame <= 16 ? 1 : 0) << "frame " << frame;
        }
        EXPECT_EQ(e.Timer, 0);
    }
}

TEST_F(EnemyTest, FullBulletPoolFiresNothingButTheSpinRunsOn)
{
    for (int i = 0; i < EnemyBulletCount; i++)
        StillBullet(i, 100, 100);
    TEnemy& e = Place(1, ekShooter, 200, 150);
    // A reacting shooter that spins backwards from 0.
    e.Timer = 3;
    e.Spin = 0;
    e.Reverse = 1;
    Form->UpdateEnemies();
    EXPECT_EQ(ActiveBullets(), EnemyBulletCount);
    // The reaction still counts down from 3 and the spin wraps from 0 to 15, though no bullet
    // leaves.
    EXPECT_EQ(e.Timer, 2);
    EXPECT_EQ(e.Spin, 15);
    // No bullet in the full pool is overwritten.
    for (const TEnemyBullet& b : Form->EnemyBullets)
        EXPECT_EQ(b.X, 100);
}

TEST_F(EnemyTest, ShipHitOverridesAnEnemyHitInTheSameFrame)
{
    // Count 150 less the 200 a ship hit costs gives -50; Count is not held at zero.
    Form->Count = 150;
    Place(1, ekShooter, 200, 100);
    FlyShotAt(200, 100);
    StillBullet(0, 200, 253);
    Form->UpdateEnemies();
    // The ship hit's sound 2 replaces the enemy hit's 3.
    EXPECT_EQ(Form->SoundRequest, 2);
    EXPECT_EQ(Form->Count, -50);
    Form->PlaySoundRequest();
    ASSERT_EQ(Waves.Plays.size(), 1u);
    // Exactly one wave plays, the one in WaveBuffer2.
    EXPECT_EQ(Waves.Plays[0].first, Form->WaveBuffer2);
}

TEST_F(EnemyTest, SpritesFollowKindAndSpin)
{
    Place(0, ekBonus, 100, 60).Spin = 13;
    Place(2, ekShooter, 300, 160).Spin = 2;
    // Cleared so ImageAt reads only what this update drew.
    ClearSurface();
    Form->UpdateEnemies();
    // Spin 13 is expected to show bonus image 5, and spin 2 to show shooter image 2.
    EXPECT_EQ(ImageAt(100, 60), (TDrawnImage{tagIL80, ZqLayout::BonusImages.First + 5}));
    EXPECT_EQ(ImageAt(300, 160), (TDrawnImage{tagIL80, ZqLayout::ShooterImages.First + 2}));
}

}  // namespace
