// Enemies, enemy bullets and their collisions with the shot and the ship.
#include "game/zq_main.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
// The enemy turns once X passes 380 or drops below 20, so it can overshoot by up to its Speed.
constexpr int PatrolRight = 380;
constexpr int PatrolLeft = 20;
constexpr int RingMax = 13;
// Shot hit box is ±44 pixels across and ±29 down, both inclusive.
constexpr int ShotReachX = 44;
constexpr int ShotReachY = 29;
constexpr int ShipReach = 18;
// Reaction frames added per hit: 128 for the bonus enemy, 16 for a shooter.
constexpr int BonusReaction = 128;
constexpr int ShooterReaction = 16;
constexpr int BulletStep = 14;  // of 16: a bullet's speed against the table's unit length

bool Within(int delta, int reach)
{
    return delta >= -reach && delta <= reach;
}

void Patrol(TEnemy& enemy)
{
    // Heading 0 moves right and Heading 1 moves left.
    if (enemy.Heading == 0) {
        enemy.X += enemy.Speed;
        if (enemy.X > PatrolRight)
            enemy.Heading = 1;
    } else {
        enemy.X -= enemy.Speed;
        if (enemy.X < PatrolLeft)
            enemy.Heading = 0;
    }
}

// The bullet leaves opposite the spin step: direction (Spin + 8) mod 16.
void FireBullet(TForm1& form, const TEnemy& enemy)
{
    // Uses the first idle bullet. If none is idle, no bullet is fired.
    for (TEnemyBullet& bullet : form.EnemyBullets) {
        if (bullet.Active != 0)
            continue;
        bullet.Active = 1;
        bullet.X = enemy.X;
        bullet.Y = enemy.Y;
        bullet.Frame = 0;
        bullet.Moving = 1;
        // For example, Spin 5 fires in direction 13 and Spin 12 fires in direction 4.
        bullet.Direction = (enemy.Spin + 8) % 16;
        return;
    }
}

// Runs once per frame while Timer is above 0. A shooter hit adds 16 frames, so a shooter fires up
// to 16 bullets while spinning.
void React(TForm1& form, TEnemy& enemy)
{
    enemy.Timer -= 1;
    if (enemy.Reverse == 0)
        enemy.Spin = enemy.Spin == 15 ? 0 : enemy.Spin + 1;
    else
        enemy.Spin = enemy.Spin == 0 ? 15 : enemy.Spin - 1;
    if (enemy.Kind == ekShooter) {
        FireBullet(form, enemy);
        return;
    }
    // The ring grows one step per frame up to 13 steps; HitEnemy sets it back to 0.
    if (enemy.Ring < RingMax)
        enemy.Ring += 1;
    TCanvas* canvas = form.I1->Canvas;
    canvas->Brush->Style = bsClear;
    canvas->Pen->Color = clYellow;
    const int radius = RingStep * enemy.Ring;
    canvas->Ellipse(enemy.X + radius, enemy.Y + radius, enemy.X - radius, enemy.Y - radius);
}

void HitEnemy(TForm1& form, TEnemy& enemy)
{
    if (enemy.Kind == ekBonus) {
        form.SoundRequest = srBonusHit;
        form.Count += 100;
        // A hit while the enemy still reacts to the last one is worth ten times as much.
        if (enemy.Timer == 0) {
            form.Score += 100;
            form.SpawnPopup(enemy.X, enemy.Y, 0);
        } else {
            form.Score += 1000;
            form.SpawnPopup(enemy.X, enemy.Y, 1);
        }
        // Timer is added to, not set, so repeated hits extend the reaction and keep later hits at
        // 1000.
        enemy.Timer += BonusReaction;
    } else {
        enemy.Timer += ShooterReaction;
        form.SoundRequest = srShooterHit;
    }
    // Once the shot is bursting, the ssFlying test skips the rest of the enemies, so a shot scores
    // at most one hit.
    form.Shot.State = ssBursting;
    form.Shot.Frame = 0;
    enemy.Ring = 0;
    // A burst of 20 particles of types 0–7 with Life 10–39, spawned at the shot.
    form.SpawnBurst(form.Shot.X, form.Shot.Y, 20, 8, 10);
}

void MoveBullet(TForm1& form, TEnemyBullet& bullet)
{
    bullet.Frame = bullet.Frame == BulletImages.Count - 1 ? 0 : bullet.Frame + 1;
    if (bullet.Moving == 1) {
        // Subtracting the table values moves the bullet against the table direction. A table entry
        // of 16 gives 14 pixels per frame.
        bullet.X -= form.CosTable[bullet.Direction] * BulletStep / 16;
        bullet.Y -= form.SinTable[bullet.Direction] * BulletStep / 16;
        form.IL24->Draw(form.I1->Canvas, bullet.X - 10, bullet.Y - 10,
                        BulletImages.First + bullet.Frame);
        // Each moving bullet leaves a dot particle with Life 30 at its new position.
        form.SpawnTrail(bullet.X, bullet.Y, ptDot, 30, 0, 0);
    }
    // The right-hand margin is 60 pixels, the other three 20.
    if (bullet.X < -20 || bullet.X > 460 || bullet.Y < -20 || bullet.Y > 320)
        bullet.Active = 0;
}

// A hit leaves the bullet in flight; the flash that follows lets the rest pass harmlessly.
void TestShipHit(TForm1& form, const TEnemyBullet& bullet)
{
    // The hit box is ±18 pixels on each axis. While FlashTimer is 1 or more, the ship takes no
    // damage.
    if (!Within(bullet.X - form.Player.X, ShipReach) ||
        !Within(bullet.Y - form.Player.Y, ShipReach) || form.FlashTimer >= 1)
        return;
    form.SoundRequest = srShipHit;
    form.FlashTimer = FlashFrames;
    form.Count -= 200;
    // A burst of 30 particles of types 0–5 with Life 40–69 at the ship.
    form.SpawnBurst(form.Player.X, form.Player.Y, 30, 6, 40);
}

int EnemyImage(const TEnemy& enemy)
{
    const Frames& spins = enemy.Kind == ekBonus ? BonusImages : ShooterImages;
    // Spin runs from 0 to 15 and wraps into eight images; for example, Spin 13 shows image 5.
    return spins.First + enemy.Spin % EnemySpinImages;
}
}  // namespace

void TForm1::ResetEnemies()
{
    for (int k = 0; k < EnemyCount; k++) {
        TEnemy& enemy = Enemies[k];
        enemy.X = GameRandom() % ScreenWidth;
        // Enemies sit in rows 38 pixels apart from y = 24, and lower rows move faster: speeds 4,
        // 6, 8 and so on.
        enemy.Y = 24 + 38 * k;
        // Enemies starting in the right half head left.
        enemy.Heading = enemy.X >= ScreenWidth / 2 ? 1 : 0;
        enemy.Speed = 4 + 2 * k;
        enemy.Kind = ekShooter;
        enemy.Spin = 5;
        enemy.Reverse = k % 2;
        enemy.Timer = 0;
    }
    // Enemy 0 is always the bonus enemy.
    Enemies[0].Kind = ekBonus;
    Enemies[0].Spin = 4;
    for (TEnemyBullet& bullet : EnemyBullets)
        bullet.Active = 0;
}

void TForm1::UpdateEnemies()
{
    TCanvas* canvas = I1->Canvas;
    for (TEnemy& enemy : Enemies) {
        // The bonus enemy keeps patrolling while it reacts; shooters stop while their Timer runs.
        if (enemy.Kind == ekBonus || enemy.Timer < 1)
            Patrol(enemy);
        if (enemy.Timer > 0)
            React(*this, enemy);
        IL80->Draw(canvas, enemy.X - 40, enemy.Y - 40, EnemyImage(enemy));
        if (Shot.State == ssFlying && Within(enemy.X - Shot.X, ShotReachX) &&
            Within(enemy.Y - Shot.Y, ShotReachY))
            HitEnemy(*this, enemy);
    }
    for (TEnemyBullet& bullet : EnemyBullets) {
        if (bullet.Active != 1)
            continue;
        MoveBullet(*this, bullet);
        // Only bullets still on screen after the move are tested against the ship.
        if (bullet.Active == 1)
            TestShipHit(*this, bullet);
    }
}
