// Saves on a disk with no room left: a small tmpfs, mounted in a mount namespace of a child
// process of the test's own, filled to the last page before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/files.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {
constexpr int NoNamespace = 77;

bool WriteText(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Mounts made here stay here: as root a mount namespace alone, otherwise one inside a user
// namespace where this user is root.
bool EnterMountNamespace()
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + uid + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Takes every page left on the disk.
void Fill(const std::string& dir)
{
    const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string page(4096, 'f');
    for (std::size_t size = page.size(); size > 0; size /= 2) {
        while (write(fd, page.data(), size) == static_cast<ssize_t>(size)) {}
    }
    close(fd);
}

// A file's bytes, or for a long one its length and its first and last bytes.
std::string Summary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() <= 32)
        return bytes;
    return std::to_string(bytes.size()) + " bytes " + bytes.front() + ".." + bytes.back();
}

// What the folder holds after a save, filler aside: "name=contents" or "name->target" each.
std::string Describe(const std::string& dir, bool saved)
{
    std::string text = saved ? "saved" : "not saved";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path path = fs::path(dir) / name;
        if (name == "filler")
            continue;
        if (fs::is_symlink(path))
            text += " " + name + "->" + fs::read_symlink(path).string();
        else
            text += " " + name + "=" + Summary(path.string());
    }
    return text;
}

// Runs the case in a child with a 64 KiB tmpfs mounted at dir; nothing when the machine gives
// no mount namespace.
std::optional<std::string> OnFullDisk(const std::string& dir,
                                      const std::function<std::string()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (!EnterMountNamespace() || mount("none", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(NoNamespace);
        const std::string text = body();
        _exit(write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string text;
    char block[4096];
    for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoNamespace)
        return std::nullopt;
    return text;
}

TEST(SaveWholeFileOnAFullDisk, LeavesNothingHalfWritten)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> make;
        std::string bytes;
        std::string want;
    };
    const Case cases[] = {
        {"a new file is not left behind empty", [](const std::string&) {}, "new table",
         "not saved"},
        {"an empty file stays empty",
         [](const std::string& dir) { WriteText((dir + "/scores").c_str(), ""); }, "new table",
         "not saved scores="},
        {"a file saved over its own bytes needs no room",
         [](const std::string& dir) { WriteText((dir + "/scores").c_str(), "old table"); },
         "new table", "saved scores=new table"},
        {"a longer save cut short puts the old bytes back",
         [](const std::string& dir) {
             WriteText((dir + "/scores").c_str(), std::string(4000, 'o'));
         },
         std::string(6000, 'n'), "not saved scores=4000 bytes o..o"},
        {"a link to a missing file keeps pointing at nothing",
         [](const std::string& dir) { symlink("target", (dir + "/scores").c_str()); }, "new table",
         "not saved scores->target"},
    };
    const std::string dir =
        (fs::temp_directory_path() / ("zq_full_" + std::to_string(getpid()))).string();
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const auto found = OnFullDisk(dir, [&] {
            c.make(dir);
            Fill(dir);
            const bool saved = SaveWholeFile(dir + "/scores",
                                             reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                             c.bytes.size());
            return Describe(dir, saved);
        });
        fs::remove_all(dir);
        if (!found)
            GTEST_SKIP() << "no mount namespace for a small disk";
        EXPECT_EQ(*found, c.want) << c.name;
    }
}
}  // namespace
