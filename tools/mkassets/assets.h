// Every picture, sound and the tune of the game, each made by code; main.cpp writes them out.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkassets/canvas.h"

namespace Assets {

// Sprites loaded from bmp/ at start-up, in image-list order; game/zq_layout.h gives their
// counts and sizes.
std::vector<Canvas> ExplosionFrames();
std::vector<Canvas> ShotFrames();
std::vector<Canvas> ShipFrames();     // hard left to hard right
std::vector<Canvas> BonusFrames();    // spin positions
std::vector<Canvas> ShooterFrames();  // spin positions
std::vector<Canvas> BulletFrames();
std::vector<Canvas> PuffFrames();

// The lists stored with the window.
std::vector<Canvas> GlyphFont();  // digits, A..Z, then the red dots
std::vector<Canvas> Labels();
std::vector<Canvas> SparkFrames();
std::vector<Canvas> DigitFont();
Canvas TitleLogo();

// One of Font0's glowing red dots, step 0 the largest.
Canvas RedDot(int step);

// The level ship alone, for the window icon and the desktop entry.
Canvas Icon(int size);

// Complete RIFF wave files of the fixed byte counts the game reads.
std::vector<uint8_t> ShotWave();
std::vector<uint8_t> ShipHitWave();
std::vector<uint8_t> ShooterHitWave();
std::vector<uint8_t> BonusHitWave();

// The looping background tune as a Standard MIDI File, format 1.
std::vector<uint8_t> Song();

}  // namespace Assets
