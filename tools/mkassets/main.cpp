// mkassets RUN_DIR: writes bmp/, wav/ and share/ of the run folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/zq_layout.h"
#include "tools/mkassets/assets.h"
#include "tools/mkassets/files.h"

namespace {

using namespace Assets;
using namespace ZqLayout;

// The run folder, keeping the name of every file written, so a run can be held against the list
// the build expects.
struct RunFolder {
    // The folder given on the command line. Every path is built as Root + "/" + relative name.
    std::string Root;
    // Relative names in call order. WriteAll compares this list with GeneratedFiles.
    std::vector<std::string> Written;

    // Records the name before returning the full path. A file written without going through Path
    // is missing from Written, and the final check fails.
    std::string Path(const std::string& file)
    {
        Written.push_back(file);
        return Root + "/" + file;
    }
};

// The drawing code and the layout must agree, or the game would show images out of place.
void CheckImages(const std::vector<Canvas>& images, int count, int width, int height,
                 const std::string& what)
{
    // The count is checked before any file is written, so a mismatch stops the run before any file
    // of that list is written.
    if (static_cast<int>(images.size()) != count)
        throw std::runtime_error(what + ": " + std::to_string(images.size()) +
                                 " images drawn, the layout has " + std::to_string(count));
    for (const Canvas& image : images)
        if (image.Width() != width || image.Height() != height)
            throw std::runtime_error(what + ": an image is not " + std::to_string(width) + " x " +
                                     std::to_string(height));
}

std::vector<Canvas> Join(std::initializer_list<std::vector<Canvas>> parts)
{
    std::vector<Canvas> all;
    for (const std::vector<Canvas>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void WriteSprites(RunFolder& run, const SpriteList& list, const std::vector<Canvas>& images)
{
    // The name of the list's first file labels any error for the whole list.
    CheckImages(images, list.Count, list.Size, list.Size, SpriteFile(list.Size, 0));
    for (int i = 0; i < list.Count; ++i)
        WriteBmp(run.Path(SpriteFile(list.Size, i)), images[i]);
}

void WriteStrip(RunFolder& run, const StripList& strip, const std::vector<Canvas>& images)
{
    CheckImages(images, strip.Count, strip.Width, strip.Height, strip.Name);
    WriteBmp(run.Path(PictureFile(strip.Name)), Strip(images));
}

// A list of one image is written as the image itself.
void WritePicture(RunFolder& run, const StripList& picture, const Canvas& image)
{
    // {image} builds a one-element vector, so a layout whose Count is not 1 fails here.
    CheckImages({image}, picture.Count, picture.Width, picture.Height, picture.Name);
    WriteBmp(run.Path(PictureFile(picture.Name)), image);
}

void WriteSound(RunFolder& run, const Sound& sound, const std::vector<uint8_t>& bytes)
{
    // A sound must have exactly the byte count the layout records for it. A longer or shorter wave
    // throws before anything is written.
    if (bytes.size() != static_cast<size_t>(sound.Bytes))
        throw std::runtime_error(std::string(sound.File) + ": " + std::to_string(bytes.size()) +
                                 " bytes made, the game reads " + std::to_string(sound.Bytes));
    WriteBytes(run.Path(SoundFile(sound.File)), bytes);
}

void WriteAll(const std::string& root)
{
    namespace fs = std::filesystem;
    // create_directories does nothing for folders that already exist, so reruns into the same
    // folder work.
    for (const char* dir : {"bmp", "wav", "share"})
        fs::create_directories(root + "/" + dir);
    RunFolder run{root, {}};

    // The order of these calls must match GeneratedFiles: sprite lists, then strips, icon, desktop
    // icon, sounds and tune. Otherwise the comparison at the end throws.
    WriteSprites(run, Sprites96, ExplosionFrames());
    // Join keeps part order, so the indices within the 80-pixel list run through shots, ship,
    // bonus and shooter in turn.
    WriteSprites(run, Sprites80,
                 Join({ShotFrames(), ShipFrames(), BonusFrames(), ShooterFrames()}));
    WriteSprites(run, Sprites24, Join({BulletFrames(), PuffFrames()}));

    WriteStrip(run, GlyphStrip, GlyphFont());
    WriteStrip(run, LabelStrip, Labels());
    WriteStrip(run, SparkStrip, SparkFrames());
    WriteStrip(run, DigitStrip, DigitFont());
    WritePicture(run, LogoStrip, TitleLogo());
    WritePicture(run, IconPicture, Icon(IconPicture.Width));
    // DesktopIconFile already includes its share/ folder, and this icon is written as PNG, not
    // BMP.
    WritePng(run.Path(DesktopIconFile), Icon(DesktopIconSize));

    WriteSound(run, ShotSound, ShotWave());
    WriteSound(run, ShipHitSound, ShipHitWave());
    WriteSound(run, ShooterHitSound, ShooterHitWave());
    WriteSound(run, BonusHitSound, BonusHitWave());
    // The tune's length is not checked against the layout, unlike the four sounds above.
    WriteBytes(run.Path(SoundFile(TuneFile)), Song());

    // Vector equality compares names and order alike, so a reordered write also fails.
    if (run.Written != GeneratedFiles())
        throw std::runtime_error("the files written are not the ones files.cpp lists");
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 for any exception during generation, 0 on success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkassets RUN_DIR\n");
        return 2;
    }
    try {
        WriteAll(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkassets: %s\n", e.what());
        return 1;
    }
    return 0;
}
