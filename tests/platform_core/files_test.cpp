/*
 * Tests SaveWholeFile and ReadRegularFile in a fresh folder under the temporary directory for each
 * process. The fixture creates this folder before each case and removes it afterwards. The cases
 * check that a save writes the new bytes without changing the file's mode, group, inode or
 * symlink, refuses FIFOs and folders, and leaves no .tmp file behind. AsPlayer drops root to user
 * 65534 so that permissions decide whether a save or read succeeds. A separate case checks that
 * ReadRegularFile returns no more than the byte count it is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/files.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {
// NewBytes is shorter than OldBytes, so an in-place save that left the old tail behind would fail
// the equality checks.
const std::string NewBytes = "new table";
const std::string OldBytes = "the old table, longer";

class SaveWholeFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent runs out of each other's folders.
        FDir = fs::temp_directory_path() / ("zq_files_" + std::to_string(getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override
    {
        // A case may leave the folder with another mode, so a known one is set before remove_all.
        chmod(FDir.c_str(), 0755);
        fs::remove_all(FDir);
    }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Save(const std::string& path)
    {
        return SaveWholeFile(path, reinterpret_cast<const unsigned char*>(NewBytes.data()),
                             NewBytes.size());
    }
    // lstat looks at a symlink itself rather than its target. If the path is missing, the struct
    // stays zeroed.
    static struct stat Stat(const std::string& path)
    {
        struct stat st = {};
        lstat(path.c_str(), &st);
        return st;
    }
    // Runs body as an unprivileged user when the tests run as root, so permissions count.
    static int AsPlayer(const std::function<int()>& body)
    {
        // Without root, permissions already apply, so the body runs in this process.
        if (geteuid() != 0)
            return body();
        const pid_t child = fork();
        if (child == 0) {
            // Exit code 99 means the drop to user 65534 failed, and 98 means the child did not
            // exit normally. Otherwise the body's return value is passed back as the exit status.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(99);
            _exit(body());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
    }
    fs::path FDir;
};

TEST_F(SaveWholeFileTest, KeepsWhatTheFileIs)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::function<void(const std::string& path, const struct stat& before)> check;
    };
    const Case cases[] = {
        {"a new file takes the usual mode", [](const std::string&) {},
         [](const std::string& path, const struct stat&) {
             // The umask is read by setting it and is restored at once.
             const mode_t mask = umask(0);
             umask(mask);
             EXPECT_EQ(Stat(path).st_mode & 0777, 0666 & ~mask);
         }},
        {"a private file stays private",
         [](const std::string& path) {
             Write(path, OldBytes);
             chmod(path.c_str(), 0600);
         },
         [](const std::string& path, const struct stat&) {
             EXPECT_EQ(Stat(path).st_mode & 0777, 0600u);
         }},
        {"a group-shared file stays group-writable",
         [](const std::string& path) {
             Write(path, OldBytes);
             chmod(path.c_str(), 0664);
         },
         [](const std::string& path, const struct stat& before) {
             EXPECT_EQ(Stat(path).st_mode & 0777, 0664u);
             EXPECT_EQ(Stat(path).st_gid, before.st_gid);
         }},
        {"a hard link is not split",
         [](const std::string& path) {
             Write(path, OldBytes);
             // The two names share one inode. A save that replaced the file by renaming would give
             // the path a new inode, and the other name would keep the old bytes.
             link(path.c_str(), (path + ".other").c_str());
         },
         [](const std::string& path, const struct stat& before) {
             EXPECT_EQ(Stat(path).st_ino, before.st_ino);
             EXPECT_EQ(Read(path + ".other"), NewBytes);
         }},
        {"a link keeps pointing at its saved target",
         [](const std::string& path) {
             Write(path + ".target", OldBytes);
             symlink((path + ".target").c_str(), path.c_str());
         },
         [](const std::string& path, const struct stat&) {
             EXPECT_TRUE(S_ISLNK(Stat(path).st_mode));
             EXPECT_EQ(Read(path + ".target"), NewBytes);
         }},
        {"a link to a missing file creates its target",
         [](const std::string& path) { symlink((path + ".target").c_str(), path.c_str()); },
         [](const std::string& path, const struct stat&) {
             EXPECT_TRUE(S_ISLNK(Stat(path).st_mode));
             EXPECT_EQ(Read(path + ".target"), NewBytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("scores");
        // The folder is rebuilt for each case, so no case sees another's files.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        c.make(path);
        const struct stat before = Stat(path);
        ASSERT_TRUE(Save(path));
        EXPECT_EQ(Read(path), NewBytes);
        c.check(path, before);
        // A save must not leave any .tmp file beside the target.
        for (const auto& entry : fs::directory_iterator(FDir))
            EXPECT_NE(entry.path().extension(), ".tmp")
                << "left behind: " << entry.path().filename();
    }
}

TEST_F(SaveWholeFileTest, RefusesWhatIsNoRegularFileAndLeavesItAsItWas)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // Opening a FIFO for writing can block until a reader appears, so this also checks that the
    // save returns.
    EXPECT_FALSE(Save(fifo)) << "a FIFO is not written, and does not hang the save";
    EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
    EXPECT_FALSE(ReadRegularFile(fifo, 32, true)) << "nor read";

    const std::string dir = Path("dir");
    fs::create_directory(dir);
    EXPECT_FALSE(Save(dir));
    EXPECT_FALSE(ReadRegularFile(dir, 32, false));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_FALSE(ReadRegularFile(Path("missing"), 32, false));
}

TEST_F(SaveWholeFileTest, ThePlayersPermissionsDecide)
{
    // A writable file in a folder the player may not write: saved in place.
    const std::string shared = Path("shared");
    Write(shared, OldBytes);
    chmod(shared.c_str(), 0666);
    // When run as root, the folder belongs to root with mode 0755, so the player cannot create a
    // file beside shared and only a write in place can succeed.
    chmod(FDir.c_str(), 0755);
    EXPECT_EQ(AsPlayer([&] { return Save(shared) ? 0 : 1; }), 0);
    EXPECT_EQ(Read(shared), NewBytes);

    // A group-shared table owned by someone else keeps its owner, written in place.
    chmod(FDir.c_str(), 0777);
    const std::string other = Path("other");
    Write(other, OldBytes);
    chmod(other.c_str(), 0666);
    const struct stat before = Stat(other);
    EXPECT_EQ(AsPlayer([&] { return Save(other) ? 0 : 1; }), 0);
    EXPECT_EQ(Read(other), NewBytes);
    EXPECT_EQ(Stat(other).st_uid, before.st_uid);

    // A read-only file is protected: not saved, not replaced, not read for update.
    const std::string locked = Path("locked");
    Write(locked, OldBytes);
    chmod(locked.c_str(), 0444);
    EXPECT_EQ(AsPlayer([&] { return Save(locked) ? 0 : 1; }), 1);
    // With true, reading needs write permission, which 0444 denies. The same read with false
    // succeeds.
    EXPECT_EQ(AsPlayer([&] { return ReadRegularFile(locked, 32, true) ? 0 : 1; }), 1);
    EXPECT_EQ(AsPlayer([&] { return ReadRegularFile(locked, 32, false) ? 0 : 1; }), 0);
    EXPECT_EQ(Read(locked), OldBytes);
}

TEST(ReadRegularFile, ReadsAtMostTheAskedBytes)
{
    const std::string path =
        (fs::temp_directory_path() / ("zq_read_" + std::to_string(getpid()))).string();
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    // 1 << 20 is 1048576 bytes, above the file's 100000, so the whole file is returned. The second
    // call is capped at 32 bytes.
    const auto all = ReadRegularFile(path, 1 << 20, false);
    const auto some = ReadRegularFile(path, 32, false);
    fs::remove(path);
    ASSERT_TRUE(all && some);
    EXPECT_EQ(all->size(), 100000u);
    EXPECT_EQ(some->size(), 32u);
}
}  // namespace
