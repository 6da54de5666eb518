// What a wave file is written to: the file a link leads to, a FIFO or a device as a stream, a
// file with other names in place, an earlier file with its owner and mode; never an input.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio/wav_writer.h"
#include "tests/doubles/scratch_folder.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

const std::int16_t Samples[] = {1, -2, 300, -400};
constexpr int Rate = 8000;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Whole()
{
    const std::vector<std::uint8_t> bytes = WavBytes(Samples, 4, Rate, 2);
    return {bytes.begin(), bytes.end()};
}

// The image a stream gets: the sizes are the largest a RIFF file may state.
std::string Streamed()
{
    std::string s = Whole();
    for (std::size_t at : {4u, 40u})
        s.replace(at, 4, "\xFF\xFF\xFF\xFF");
    return s;
}

bool WriteSong(WavFileWriter& writer)
{
    return writer.Write(Samples, 4) && writer.Finish();
}

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

struct stat Stat(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

class WavTargetTest : public ::testing::Test {
protected:
    Doubles::ScratchFolder Folder{"zq_wav_targets"};
    const fs::path Dir = Folder.Path;
};

// Links, relative and absolute, chained, and one to a file still to be made: the file at the
// end gets the wave and every link stays a link.
TEST_F(WavTargetTest, WritesTheFileALinkLeadsTo)
{
    fs::create_directory(Dir / "sub");
    const struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Links;  // link name -> what it names
        const char* Target;
        bool Earlier;
    } cases[] = {
        {"relative link", {{"link.wav", "target.wav"}}, "target.wav", true},
        {"absolute link", {{"link.wav", (Dir / "target.wav").string()}}, "target.wav", true},
        {"link into another folder", {{"link.wav", "sub/target.wav"}}, "sub/target.wav", true},
        {"chain, each relative to its own folder",
         {{"link.wav", "sub/middle.wav"}, {"sub/middle.wav", "target.wav"}},
         "sub/target.wav",
         true},
        {"link to a file still to be made", {{"link.wav", "sub/new.wav"}}, "sub/new.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Earlier)
            WriteText(Dir / c.Target, "earlier");
        for (const auto& [link, to] : c.Links)
            fs::create_symlink(to, Dir / link);
        WavFileWriter writer;
        ASSERT_TRUE(writer.Open((Dir / "link.wav").string(), Rate, 2)) << std::strerror(errno);
        ASSERT_TRUE(WriteSong(writer)) << std::strerror(errno);
        EXPECT_EQ(ReadText(Dir / c.Target), Whole());
        for (const auto& link : c.Links)
            EXPECT_TRUE(fs::is_symlink(Dir / link.first)) << link.first;
        for (const auto& link : c.Links)
            fs::remove(Dir / link.first);
        fs::remove(Dir / c.Target);
        EXPECT_EQ(Entries(Dir / "sub"), std::set<std::string>{}) << "a temporary file was left";
        EXPECT_EQ(Entries(Dir), std::set<std::string>{"sub"}) << "a temporary file was left";
    }
}

TEST_F(WavTargetTest, RefusesALinkLoop)
{
    fs::create_symlink("b.wav", Dir / "a.wav");
    fs::create_symlink("a.wav", Dir / "b.wav");
    WavFileWriter writer;
    EXPECT_FALSE(writer.Open((Dir / "a.wav").string(), Rate, 2));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"a.wav", "b.wav"}));
}

// A file with other names is rewritten where it is: every name sees the wave, the inode and the
// link count stay.
TEST_F(WavTargetTest, WritesAHardLinkedFileInPlace)
{
    WriteText(Dir / "one.wav",
              "an earlier file, longer than the wave that replaces it: " + std::string(200, 'x'));
    fs::create_hard_link(Dir / "one.wav", Dir / "two.wav");
    const struct stat before = Stat(Dir / "one.wav");
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open((Dir / "two.wav").string(), Rate, 2));
    ASSERT_TRUE(writer.Write(Samples, 4));
    EXPECT_EQ(ReadText(Dir / "one.wav").substr(0, 8), "an earli") << "changed before Finish";
    ASSERT_TRUE(writer.Finish()) << std::strerror(errno);
    const struct stat after = Stat(Dir / "one.wav");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(ReadText(Dir / "one.wav"), Whole()) << "the earlier tail is cut";
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"one.wav", "two.wav"}));

    // Abandoned: the earlier bytes stay.
    WriteText(Dir / "one.wav", "earlier");
    ASSERT_TRUE(writer.Open((Dir / "one.wav").string(), Rate, 2));
    ASSERT_TRUE(writer.Write(Samples, 4));
    writer.Abandon();
    EXPECT_EQ(ReadText(Dir / "two.wav"), "earlier");
    EXPECT_EQ(Entries(Dir), (std::set<std::string>{"one.wav", "two.wav"}));
}

TEST_F(WavTargetTest, StreamsIntoAFifo)
{
    const fs::path fifo = Dir / "fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadText(fifo); });
    WavFileWriter writer;
    const bool opened = writer.Open(fifo.string(), Rate, 2);
    const bool written = opened && WriteSong(writer);
    if (!opened)
        WriteText(fifo, "");  // lets the reader go
    reader.join();
    ASSERT_TRUE(written) << std::strerror(errno);
    EXPECT_EQ(got, Streamed());
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO stays a FIFO";
    EXPECT_EQ(Entries(Dir), std::set<std::string>{"fifo.wav"});
}

// A device node of the test's own, the null device's numbers: written to, never replaced.
TEST_F(WavTargetTest, StreamsIntoADevice)
{
    const fs::path node = Dir / "null";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    WavFileWriter writer;
    ASSERT_TRUE(writer.Open(node.string(), Rate, 2)) << std::strerror(errno);
    ASSERT_TRUE(WriteSong(writer)) << std::strerror(errno);
    EXPECT_TRUE(fs::is_character_file(node));
    EXPECT_EQ(Entries(Dir), std::set<std::string>{"null"});
}

// A descriptor the caller holds: a pipe keeps the streamed sizes, a file gets the true ones
// where its header starts, and one opened for appending (where pwrite appends) keeps them too.
TEST_F(WavTargetTest, StreamsIntoADescriptorAndSizesWhatItCan)
{
    const struct Case {
        const char* Name;
        int Flags;
        std::string Expected;
    } cases[] = {
        {"a file, after what it held", O_WRONLY, "abc" + Whole()},
        {"a file opened for appending", O_WRONLY | O_APPEND, "abc" + Streamed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path out = Dir / "out.wav";
        WriteText(out, "abc");
        const int fd = open(out.c_str(), c.Flags);
        ASSERT_GE(fd, 0);
        lseek(fd, 3, SEEK_SET);
        WavFileWriter writer;
        ASSERT_TRUE(writer.OpenStream(fd, Rate, 2));
        ASSERT_TRUE(WriteSong(writer)) << std::strerror(errno);
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the caller's descriptor stays open";
        close(fd);
        EXPECT_EQ(ReadText(out), c.Expected);
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    WavFileWriter writer;
    ASSERT_TRUE(writer.OpenStream(pipeFds[1], Rate, 2));
    ASSERT_TRUE(WriteSong(writer));
    close(pipeFds[1]);
    std::string got(Streamed().size() + 1, '\0');
    EXPECT_EQ(read(pipeFds[0], got.data(), got.size()), static_cast<ssize_t>(Streamed().size()));
    got.resize(Streamed().size());
    EXPECT_EQ(got, Streamed()) << "a pipe";
    close(pipeFds[0]);
}

// An output that is an input, by any name: refused before anything is opened, the cause naming
// the input, nothing changed and nothing left.
TEST_F(WavTargetTest, RefusesAnInputByAnyName)
{
    WriteText(Dir / "song.mid", "MThd, as it was");
    fs::create_symlink("song.mid", Dir / "link.wav");
    fs::create_hard_link(Dir / "song.mid", Dir / "hard.wav");
    const std::string song = (Dir / "song.mid").string();
    const struct Case {
        const char* Name;
        std::string Output;
        std::vector<std::string> Inputs;
    } cases[] = {
        {"the same name", song, {song}},
        {"another spelling", (Dir / "." / "song.mid").string(), {song}},
        {"a link to it", (Dir / "link.wav").string(), {"/nonexistent.sf2", song}},
        {"another hard link", (Dir / "hard.wav").string(), {song}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WavFileWriter writer;
        errno = 0;
        EXPECT_FALSE(writer.Open(c.Output, Rate, 2, c.Inputs));
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(writer.FailureCause(), "it is the input file " + song);
        EXPECT_EQ(ReadText(song), "MThd, as it was");
        EXPECT_EQ(Entries(Dir), (std::set<std::string>{"hard.wav", "link.wav", "song.mid"}));
    }
    const int fd = open(song.c_str(), O_WRONLY | O_APPEND);
    WavFileWriter writer;
    EXPECT_FALSE(writer.OpenStream(fd, Rate, 2, {song})) << "a stream that is the input";
    EXPECT_EQ(writer.FailureCause(), "it is the input file " + song);
    close(fd);
    EXPECT_EQ(ReadText(song), "MThd, as it was");

    WavFileWriter other;
    ASSERT_TRUE(other.Open((Dir / "out.wav").string(), Rate, 2, {song}))
        << "an output that is no input";
    EXPECT_EQ(other.FailureCause(), "");
}

// Runs f in a child process as the user nobody, where the machine has one and the test may
// become it; the child's exit status, or -1 when it cannot run.
int AsNobody(const std::function<int()>& f)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(gid) != 0 || setuid(uid) != 0)
            _exit(99);
        _exit(f());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// An earlier file keeps its owner and mode when the writer may set them (as root, over a file of
// nobody's); a user may set them on a file of their own.
TEST_F(WavTargetTest, KeepsTheEarlierFilesOwnerAndMode)
{
    const passwd* nobody = getpwnam("nobody");
    const bool root = geteuid() == 0 && nobody;
    const fs::path target = Dir / "kept.wav";
    for (const mode_t mode : {0640u, 0604u, 0600u}) {
        SCOPED_TRACE(mode);
        WriteText(target, "earlier");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const struct stat before = Stat(target);
        WavFileWriter writer;
        ASSERT_TRUE(writer.Open(target.string(), Rate, 2)) << std::strerror(errno);
        ASSERT_TRUE(WriteSong(writer)) << std::strerror(errno);
        const struct stat after = Stat(target);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(ReadText(target), Whole());
    }
}

// A file nobody can write through a link from nobody's own folder, and one whose folder takes no
// temporary file: both refused with the reason, the file kept.
TEST_F(WavTargetTest, AsAUserRefusesWhatItCannotReplace)
{
    fs::permissions(Dir, fs::perms(0755));
    fs::create_directory(Dir / "theirs");
    WriteText(Dir / "theirs" / "locked.wav", "locked");
    WriteText(Dir / "theirs" / "open.wav", "open");
    chmod((Dir / "theirs" / "open.wav").c_str(), 0666);
    fs::create_directory(Dir / "mine");
    fs::create_symlink("../theirs/locked.wav", Dir / "mine" / "locked.wav");
    fs::create_symlink("../theirs/open.wav", Dir / "mine" / "open.wav");
    const passwd* nobody = getpwnam("nobody");
    if (nobody)
        chown((Dir / "mine").c_str(), nobody->pw_uid, nobody->pw_gid);
    const std::string folder = (Dir / "mine" / ".." / "theirs").string();
    const int status = AsNobody([&] {
        WavFileWriter writer;
        if (writer.Open((Dir / "mine" / "locked.wav").string(), Rate, 2) || errno != EACCES)
            return 1;
        if (writer.Open((Dir / "mine" / "open.wav").string(), Rate, 2) || errno != EACCES)
            return 2;
        const std::string want =
            "no temporary file can be made in " + folder + " (Permission denied)";
        return writer.FailureCause() == want ? 0 : 3;
    });
    if (status == -1)
        GTEST_SKIP() << "not root, or no user nobody to become";
    EXPECT_EQ(status, 0) << "1: the locked file, 2: errno, 3: the cause";
    EXPECT_EQ(ReadText(Dir / "theirs" / "locked.wav"), "locked");
    EXPECT_EQ(ReadText(Dir / "theirs" / "open.wav"), "open");
    EXPECT_EQ(Entries(Dir / "theirs"), (std::set<std::string>{"locked.wav", "open.wav"}));
}

}  // namespace
