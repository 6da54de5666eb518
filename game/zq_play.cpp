// The play phase: ship, shot, flash, death sequence and the frame's sound effect.
#include "game/zq_main.h"

#include "platform/audio/sound.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
constexpr int ShipSpeed = 6;
constexpr int ShipLeftLimit = 25;
constexpr int ShipRightLimit = 375;
constexpr int ShotSpeed = 9;
constexpr int ShotNose = 8;  // the ready shot sits this far above the ship's centre
constexpr int ShotLostY = -50;
constexpr int FlashWhiteAbove = 27;  // flash frames above this fill the screen

void MoveShipLeft(TForm1& form)
{
    form.Player.X -= ShipSpeed;
    if (form.Player.X < ShipLeftLimit)
        form.Player.X = ShipLeftLimit;
    form.Player.Bank -= 1;
    if (form.Player.Bank < 0)
        form.Player.Bank = 0;
    form.ShipMoved = 1;
}

void MoveShipRight(TForm1& form)
{
    form.Player.X += ShipSpeed;
    if (form.Player.X > ShipRightLimit)
        form.Player.X = ShipRightLimit;
    form.Player.Bank += 1;
    if (form.Player.Bank > BankMax)
        form.Player.Bank = BankMax;
    form.ShipMoved = 1;
}

void ReadyShot(TForm1& form)
{
    form.Shot.State = ssReady;
    form.Shot.X = form.Player.X;
    form.Shot.Y = form.Player.Y - ShotNose;
}

bool HasFreeParticle(const TForm1& form)
{
    for (const TParticle& particle : form.Particles)
        if (particle.Active == 0)
            return true;
    return false;
}

// The flying shot leaves a puff every other frame and a green spark every frame.
void SpawnShotTrail(TForm1& form)
{
    form.TrailTick += 1;
    if (form.TrailTick > 1) {
        form.TrailTick = 0;
        form.SpawnTrail(form.Shot.X, form.Shot.Y + 25, ptPuff, 30, 0, 0);
    }
    // The spark's values are drawn only when it will find a slot.
    if (HasFreeParticle(form)) {
        const int life = GameRandom() % 39 + 10;
        const int vx = GameRandom() % 10 - 5;
        const int vy = GameRandom() % 6;
        form.SpawnTrail(form.Shot.X, form.Shot.Y + 30, ptTwinkleGreen, life, vx, vy);
    }
}
}  // namespace

void TForm1::RunPlay()
{
    CountDown();
    MoveShip();
    FireShot();
    DrawFlash();
    MoveShot();
    DrawShip();
    UpdateEnemies();
    UpdatePopups();
    PlaySoundRequest();
}

// COUNT running out starts the death sequence: the ship explodes and the shot is put away.
void TForm1::CountDown()
{
    Count -= 1;
    if (Count < 0)
        Count = 0;
    if (Count != 0 || Dying != 0)
        return;
    Dying = 1;
    FlashTimer = FlashFrames;
    DeathFrame = 0;
    Shot.State = ssParked;
    Shot.X = 0;
    Shot.Y = 400;
    SoundRequest = srShipHit;
    SpawnBurst(Player.X, Player.Y, 40, 8, 40);
}

// Pad and keys both move the ship; left alone, it levels out one bank step a frame.
void TForm1::MoveShip()
{
    ShipMoved = 0;
    PadFire = 0;
    JOYINFO pad{};
    if (PollJoystick(pad)) {
        if (pad.wXpos < PadLeft)
            MoveShipLeft(*this);
        if (pad.wXpos > PadRight)
            MoveShipRight(*this);
        if (pad.wButtons == JOY_BUTTON1)
            PadFire = 1;
    }
    if (KeyLeft == 1)
        MoveShipLeft(*this);
    if (KeyRight == 1)
        MoveShipRight(*this);
    if (ShipMoved == 0 && Player.Bank != BankLevel)
        Player.Bank += Player.Bank < BankLevel ? 1 : -1;
}

// A press while the shot is away is used up: it fires nothing later.
void TForm1::FireShot()
{
    if (FirePressed()) {
        FireLatch = 1;
        if (Shot.State == ssReady) {
            Shot.State = ssFlying;
            SoundRequest = srShot;
        }
    }
    if (KeyFire == 0 && PadFire == 0)
        FireLatch = 0;
}

// The flash's first frames fill the screen; then a yellow ring spreads from the ship.
void TForm1::DrawFlash()
{
    if (FlashTimer <= 0)
        return;
    TCanvas* canvas = I1->Canvas;
    FlashTimer -= 1;
    if (FlashTimer > FlashWhiteAbove) {
        canvas->Brush->Style = bsSolid;
        canvas->FillRect(Rect(0, 0, ScreenWidth, ScreenHeight));
    } else {
        const int radius = RingStep * (FlashFrames - FlashTimer);
        canvas->Brush->Style = bsClear;
        canvas->Pen->Color = clYellow;
        canvas->Ellipse(Player.X + radius, Player.Y + radius, Player.X - radius, Player.Y - radius);
    }
}

void TForm1::MoveShot()
{
    TCanvas* canvas = I1->Canvas;
    switch (Shot.State) {
        case ssReady: ReadyShot(*this); break;
        case ssFlying:
            Shot.Y -= ShotSpeed;
            SpawnShotTrail(*this);
            if (Shot.Y < ShotLostY)
                ReadyShot(*this);
            break;
        case ssBursting:
            IL96->Draw(canvas, Shot.X - 48, Shot.Y - 48, ExplosionImages.First + Shot.Frame);
            Shot.Frame += 1;
            if (Shot.Frame > ExplosionImages.Count - 1)
                ReadyShot(*this);
            break;
        default: break;
    }
    if (Shot.State == ssReady || Shot.State == ssFlying) {
        Shot.Frame += 1;
        if (Shot.Frame > ShotImages.Count - 1)
            Shot.Frame = 0;
        IL80->Draw(canvas, Shot.X - 40, Shot.Y - 40, ShotImages.First + Shot.Frame);
    }
}

// While dying, the explosion plays where the ship was; after it, the game is over.
void TForm1::DrawShip()
{
    if (Dying == 0) {
        IL80->Draw(I1->Canvas, Player.X - 40, Player.Y - 40, ShipImages.First + Player.Bank);
        return;
    }
    DeathFrame += 1;
    if (DeathFrame > ExplosionImages.Count - 1) {
        EnterPhase(gpGameOver);
        FireLatch = 1;
    } else {
        IL96->Draw(I1->Canvas, Player.X - 48, Player.Y - 48, ExplosionImages.First + DeathFrame);
    }
}

// The last request written in the frame is the one heard; the next effect cuts this one off.
void TForm1::PlaySoundRequest()
{
    if (SoundRequest <= 0)
        return;
    if (const unsigned char* buffer = SoundBuffer(SoundRequest)) {
        sndPlaySound(buffer, SND_ASYNC | SND_NODEFAULT | SND_MEMORY);
        SayMissingAudioDevice();
    }
    SoundRequest = 0;
}
