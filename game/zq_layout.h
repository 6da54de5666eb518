// Where every picture and sound of the game sits: the files the asset generator writes and the
// game loads, how many images each list holds, and where each animation starts in its list.
// The generator, the game, the build's list of generated files and the tests all read it from
// here, so adding a frame is one edit.
#pragma once

namespace ZqLayout {

// A run of images in one list: its first index and how many follow.
struct Frames {
    int First;
    int Count;
    constexpr int Last() const { return First + Count - 1; }
    constexpr int End() const { return First + Count; }
};

// A sprite list: one square picture a file, "bmp\<Size>_nn.bmp" with nn counting from 00.
struct SpriteList {
    int Size;
    int Count;
};

// A stored list: one file "bmp\<Name>.bmp", its images side by side in index order.
struct StripList {
    const char* Name;
    int Width;
    int Height;
    int Count;
};

// A sound effect: the file in wav\ and the bytes the game reads from it.
struct Sound {
    const char* File;
    int Bytes;
};

constexpr Frames ExplosionImages{0, 16};  // bloom to fade
constexpr SpriteList Sprites96{96, ExplosionImages.End()};

// The enemies look the same half a turn on, so a turn of sixteen spin steps needs eight images.
constexpr int EnemySpinImages = 8;
constexpr Frames ShotImages{0, 3};
constexpr Frames ShipImages{ShotImages.End(), 7};  // hard left to hard right
constexpr Frames BonusImages{ShipImages.End(), EnemySpinImages};
constexpr Frames ShooterImages{BonusImages.End(), EnemySpinImages};
constexpr SpriteList Sprites80{80, ShooterImages.End()};

constexpr Frames BulletImages{0, 4};
constexpr Frames PuffImages{BulletImages.End(), 7};  // growing and fading
constexpr SpriteList Sprites24{24, PuffImages.End()};

constexpr SpriteList SpriteLists[] = {Sprites96, Sprites80, Sprites24};

// The ship's bank picks its image; the middle one flies level.
constexpr int BankMax = ShipImages.Count - 1;
constexpr int BankLevel = ShipImages.Count / 2;

constexpr int GlyphCount = 36;                 // digits, then A..Z
constexpr Frames RedDotImages{GlyphCount, 3};  // large to small
constexpr StripList GlyphStrip{"Font0", 16, 16, RedDotImages.End()};
constexpr int LabelScore = 0;
constexpr int LabelHiScore = 1;
constexpr int LabelRecover = 2;
constexpr int LabelRanking = 3;
constexpr StripList LabelStrip{"ISC", 75, 17, LabelRanking + 1};
constexpr StripList SparkStrip{"Spa8", 10, 10, 6};
constexpr StripList DigitStrip{"Font2", 16, 16, 10};
// How far one character of text is drawn from the last: the letters step 12 pixels, the HUD's
// digits 10.
constexpr int GlyphAdvance = 12;
constexpr int DigitAdvance = 10;
constexpr StripList LogoStrip{"ILT", 230, 109, 1};

constexpr StripList StripLists[] = {GlyphStrip, LabelStrip, SparkStrip, DigitStrip, LogoStrip};

// The window's icon, beside the lists in bmp\.
constexpr StripList IconPicture{"icon", 32, 32, 1};

// Effect n of the game's sound requests is Sounds[n - 1].
constexpr Sound ShotSound{"01.wav", 11144};
constexpr Sound ShipHitSound{"02.wav", 37104};
constexpr Sound ShooterHitSound{"03.wav", 52268};
constexpr Sound BonusHitSound{"04.wav", 21048};
constexpr Sound Sounds[] = {ShotSound, ShipHitSound, ShooterHitSound, BonusHitSound};

constexpr const char* TuneFile = "bgm.mid";  // in wav\ as well

}  // namespace ZqLayout
