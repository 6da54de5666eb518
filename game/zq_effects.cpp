// Particles and score pop-ups.
#include "game/zq_main.h"

using namespace Platform;
using namespace ZqLayout;

namespace {
// Each popup lives 80 updates and sinks one pixel per update, so its text ends 80 pixels below
// where it was spawned.
constexpr int PopupFrames = 80;
// With seven puff images this is 12. Frame 12 gives image First + 6, and frame 13 ends the puff.
constexpr int PuffLastFrame = 2 * PuffImages.Count - 2;  // each puff image shows for two frames
constexpr int DotLastFrame = RedDotImages.Count - 1;
constexpr int SparkLastFrame = SparkStrip.Count - 1;
constexpr int DampingPeriod = 5;  // Age runs 0..5: one damping step every sixth update

// Index of the first free particle slot, or -1 when the pool is full.
int FirstFreeParticle(const TForm1& form)
{
    // The scan returns the lowest free index, so freed slots are refilled from the front of the
    // pool.
    for (int i = 0; i < ParticleCount; i++)
        if (form.Particles[i].Active == 0)
            return i;
    return -1;
}

int TowardZero(int v)
{
    // Moves a velocity one unit toward zero: 9 becomes 8, -3 becomes -2, and 0 stays 0.
    return v > 0 ? v - 1 : v < 0 ? v + 1 : 0;
}

struct TTwinkleColours {
    TColor Centre;
    TColor Edge;
};
// Indexed by Type - ptTwinkleYellow, so the four twinkle types must keep consecutive values in
// this order.
constexpr TTwinkleColours TwinkleColours[] = {
    {RGB(255, 255, 0), RGB(128, 128, 0)},  // ptTwinkleYellow
    {RGB(0, 255, 255), RGB(0, 0, 255)},    // ptTwinkleCyan
    {RGB(255, 0, 255), RGB(128, 0, 128)},  // ptTwinkleMagenta
    {RGB(0, 255, 0), RGB(0, 128, 0)},      // ptTwinkleGreen
};

// A short horizontal bar on frame 0, a vertical one on frame 1.
void DrawTwinkle(TCanvas* canvas, TParticle& particle)
{
    // Precondition: the particle is one of the four twinkle types, or this index leaves the table.
    const TTwinkleColours& colours = TwinkleColours[particle.Type - ptTwinkleYellow];
    const int x = particle.X;
    const int y = particle.Y;
    canvas->Pixels[x][y] = colours.Centre;
    if (particle.Frame == 0) {
        canvas->Pixels[x + 1][y] = colours.Edge;
        canvas->Pixels[x - 1][y] = colours.Edge;
    } else {
        canvas->Pixels[x][y + 1] = colours.Edge;
        canvas->Pixels[x][y - 1] = colours.Edge;
    }
    // Frame toggles 0, 1, 0, so the bar alternates between horizontal and vertical on each update.
    particle.Frame += 1;
    if (particle.Frame > 1)
        particle.Frame = 0;
    // UpdateParticles also takes one Life after this call, so a twinkle loses two Life per update
    // there.
    particle.Life -= 1;
}
}  // namespace

// Frame and Age are left as the slot had them. No draw is made for a repetition without a slot.
void TForm1::SpawnBurst(int X, int Y, int Amount, int TypeCount, int LifeBase)
{
    // Each repetition takes the lowest free slot. Once the pool is full, the remaining repetitions
    // do nothing.
    for (int n = 0; n < Amount; n++) {
        const int slot = FirstFreeParticle(*this);
        if (slot < 0)
            continue;
        TParticle& particle = Particles[slot];
        particle.Active = 1;
        particle.X = X;
        particle.Y = Y;
        // Type is drawn from 0 to TypeCount - 1, so a caller chooses the allowed types through the
        // order of the type values.
        particle.Type = GameRandom() % TypeCount;
        // For a non-negative random value, Life runs from LifeBase to LifeBase + 29 and each
        // velocity from -9 to 8.
        particle.Life = GameRandom() % 30 + LifeBase;
        particle.VX = GameRandom() % 18 - 9;
        particle.VY = GameRandom() % 18 - 9;
    }
}

void TForm1::SpawnTrail(int X, int Y, int Type, int Life, int VX, int VY)
{
    const int slot = FirstFreeParticle(*this);
    if (slot < 0)
        return;
    TParticle& particle = Particles[slot];
    particle.Active = 1;
    particle.X = X;
    particle.Y = Y;
    particle.Type = Type;
    particle.Life = Life;
    particle.VX = VX;
    particle.VY = VY;
    // Unlike a burst, a trail resets Frame so its puff or dot animation starts at the first image.
    particle.Frame = 0;
}

void TForm1::SpawnPopup(int X, int Y, int Kind)
{
    // The first idle popup is reused. When all are busy, the popup is dropped.
    for (TScorePopup& popup : Popups) {
        if (popup.Timer != 0)
            continue;
        popup.Timer = PopupFrames;
        popup.X = X;
        popup.Y = Y;
        popup.Kind = Kind;
        return;
    }
}

// Puffs and dots are drawn here, under the ship and the enemies; every particle ages here too.
void TForm1::UpdateTrails()
{
    TCanvas* canvas = I1->Canvas;
    for (TParticle& particle : Particles) {
        if (particle.Active != 1)
            continue;
        // A puff or dot ends at its last frame or when Life runs out, whichever comes first.
        if (particle.Type == ptPuff) {
            IL24->Draw(canvas, particle.X - 12, particle.Y - 12,
                       PuffImages.First + particle.Frame / 2);
            particle.Frame += 1;
            if (particle.Frame > PuffLastFrame)
                particle.Active = 0;
        } else if (particle.Type == ptDot) {
            Font0->Draw(canvas, particle.X - 8, particle.Y - 8,
                        RedDotImages.First + particle.Frame);
            particle.Frame += 1;
            if (particle.Frame > DotLastFrame)
                particle.Active = 0;
        }
        // RunFrame calls both this and UpdateParticles each frame, so every particle loses two
        // Life per frame.
        particle.Life -= 1;
        if (particle.Life < 0)
            particle.Active = 0;
    }
}

void TForm1::UpdateParticles()
{
    TCanvas* canvas = I1->Canvas;
    for (TParticle& particle : Particles) {
        if (particle.Active != 1)
            continue;
        // Age reaches 6 before it resets, so damping happens every sixth update. A velocity of 9
        // stops after 9 × 6 = 54 updates.
        particle.Age += 1;
        if (particle.Age > DampingPeriod) {
            particle.Age = 0;
            particle.VX = TowardZero(particle.VX);
            particle.VY = TowardZero(particle.VY);
        }
        particle.X += particle.VX;
        particle.Y += particle.VY;
        switch (particle.Type) {
            case ptSparkUp:
                // Frame is advanced before drawing, so a spark with Frame 0 first shows image 1.
                particle.Frame += 1;
                if (particle.Frame > SparkLastFrame)
                    particle.Frame = 0;
                Spa8->Draw(canvas, particle.X - 5, particle.Y - 5, particle.Frame);
                break;
            case ptSparkDown:
                // Runs backward through the strip, wrapping from 0 to SparkLastFrame.
                particle.Frame -= 1;
                if (particle.Frame < 0)
                    particle.Frame = SparkLastFrame;
                Spa8->Draw(canvas, particle.X - 5, particle.Y - 5, particle.Frame);
                break;
            case ptTwinkleYellow:
            case ptTwinkleCyan:
            case ptTwinkleMagenta:
            case ptTwinkleGreen: DrawTwinkle(canvas, particle); break;
            // Puffs, dots and other types only move and age here; UpdateTrails draws puffs and
            // dots.
            default: break;
        }
        particle.Life -= 1;
        if (particle.Life < 0)
            particle.Active = 0;
    }
}

// The text sinks one pixel per frame; it is written in the canvas font as it stands.
void TForm1::UpdatePopups()
{
    TCanvas* canvas = I1->Canvas;
    static const AnsiString Texts[] = {"100", "1000"};
    for (TScorePopup& popup : Popups) {
        if (popup.Timer <= 0)
            continue;
        popup.Timer -= 1;
        canvas->Font->Size = 9;
        // Kind 1 shows "1000"; any other Kind shows "100".
        canvas->TextOut(popup.X, popup.Y, Texts[popup.Kind == 1 ? 1 : 0]);
        popup.Y += 1;
    }
}

void TForm1::ResetParticles()
{
    // Only the flags are cleared, which is why SpawnBurst inherits Frame and Age from the slot.
    for (TParticle& particle : Particles)
        particle.Active = 0;
    for (TScorePopup& popup : Popups)
        popup.Timer = 0;
}
