/*
 * Turns the layout tables into the relative names of every generated file. GeneratedFiles lists
 * them in exactly the order main.cpp writes them, because each run is checked against this list.
 */
#include "tools/mkassets/files.h"

#include <cstdio>

#include "game/zq_layout.h"

namespace Assets {

using namespace ZqLayout;

std::string SpriteFile(int size, int index)
{
    char name[32];
    // The index is zero-padded to two digits, so size 24 with index 3 gives bmp/24_03.bmp.
    std::snprintf(name, sizeof name, "bmp/%d_%02d.bmp", size, index);
    return name;
}

std::string PictureFile(const char* name)
{
    return std::string("bmp/") + name + ".bmp";
}

std::string SoundFile(const char* name)
{
    return std::string("wav/") + name;
}

std::vector<std::string> GeneratedFiles()
{
    std::vector<std::string> files;
    for (const SpriteList& list : SpriteLists)
        for (int i = 0; i < list.Count; ++i)
            files.push_back(SpriteFile(list.Size, i));
    for (const StripList& strip : StripLists)
        files.push_back(PictureFile(strip.Name));
    files.push_back(PictureFile(IconPicture.Name));
    files.push_back(DesktopIconFile);
    for (const Sound& sound : Sounds)
        files.push_back(SoundFile(sound.File));
    files.push_back(SoundFile(TuneFile));
    return files;
}

}  // namespace Assets
