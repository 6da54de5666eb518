// A folder of its own for a run of the game, which reads and writes its files in the current
// folder: made fresh, current while it lives, then removed.
#pragma once
#include <filesystem>
#include <random>
#include <string>

namespace Doubles {

class ScratchFolder {
public:
    // Runs side by side (ctest -j) get folders of their own.
    explicit ScratchFolder(const std::string& prefix)
        : Path(std::filesystem::temp_directory_path() /
               (prefix + "_" + std::to_string(std::random_device{}()))),
          FOld(std::filesystem::current_path())
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        std::filesystem::current_path(Path);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(FOld);
        std::filesystem::remove_all(Path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Links the pictures and sounds of a run folder (bmp/, wav/) in, so the game starts as
    // installed without copying them.
    void LinkAssets(const std::filesystem::path& runFolder) const
    {
        std::filesystem::create_directory_symlink(runFolder / "bmp", Path / "bmp");
        std::filesystem::create_directory_symlink(runFolder / "wav", Path / "wav");
    }

    const std::filesystem::path Path;

private:
    const std::filesystem::path FOld;
};

}  // namespace Doubles
