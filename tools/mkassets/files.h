// The files the generator writes, named relative to the run folder; the layout decides them.
#pragma once

#include <string>
#include <vector>

namespace Assets {

// "bmp/<size>_nn.bmp": image `index` of a sprite list.
std::string SpriteFile(int size, int index);
// "bmp/<name>.bmp"
std::string PictureFile(const char* name);
// "wav/<name>"
std::string SoundFile(const char* name);
// The desktop entry's icon, which the game itself never reads.
constexpr const char* DesktopIconFile = "share/zq2.png";
constexpr int DesktopIconSize = 64;

// Every file one run writes, in the order it writes them.
std::vector<std::string> GeneratedFiles();

}  // namespace Assets
