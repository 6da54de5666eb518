#include "platform/core/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// A descriptor closed on every way out.
class FileHandle {
public:
    explicit FileHandle(int fd) : FFd(fd) {}
    ~FileHandle()
    {
        if (FFd >= 0)
            close(FFd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return FFd; }
    bool Open() const { return FFd >= 0; }
    bool Close()
    {
        const int fd = FFd;
        FFd = -1;
        return close(fd) == 0;
    }

private:
    int FFd;
};

// O_NONBLOCK keeps a FIFO or a device from holding up the open; the type is checked after it.
bool OpenedRegular(const FileHandle& file)
{
    struct stat st;
    return file.Open() && fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

// pread or pwrite, until all the bytes from the file's start are moved.
template <typename Byte, typename Step>
bool WholeAt(int fd, Byte* data, std::size_t size, Step step)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAt(int fd, const unsigned char* data, std::size_t size)
{
    return WholeAt(fd, data, size, pwrite);
}

bool ReadAt(int fd, unsigned char* data, std::size_t size)
{
    return WholeAt(fd, data, size, pread);
}

// One write over the old bytes, then the length: a small write is never split by a kill, and
// cut short between the two the file holds the new contents followed by old bytes past them.
// A write that fails part-way (a full disk) puts the old bytes it covered back: they had their
// room on the disk already, and the length goes back to what it was.
bool WriteInPlace(const std::string& path, const unsigned char* data, std::size_t size)
{
    FileHandle file(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!OpenedRegular(file) || fstat(file.Get(), &st) != 0)
        return false;
    std::vector<unsigned char> old(std::min(size, static_cast<std::size_t>(st.st_size)));
    if (!ReadAt(file.Get(), old.data(), old.size()))
        return false;
    if (!WriteAt(file.Get(), data, size)) {
        WriteAt(file.Get(), old.data(), old.size());
        ftruncate(file.Get(), st.st_size);
        return false;
    }
    return ftruncate(file.Get(), static_cast<off_t>(size)) == 0 && fsync(file.Get()) == 0 &&
           file.Close();
}

// A new file written where no temporary one could be: removed again unless it is whole.
bool CreateInPlace(const std::string& path, const unsigned char* data, std::size_t size)
{
    FileHandle file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.Open())
        return false;
    bool ok = WriteAt(file.Get(), data, size) && fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (!ok)
        unlink(path.c_str());
    return ok;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new contents in a temporary file beside the old one, given the old one's mode, owner and
// group, then renamed over it. False, with nothing changed, when any step fails.
bool ReplaceByRename(const std::string& path, const unsigned char* data, std::size_t size,
                     const struct stat* old)
{
    const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
    FileHandle file(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.Open())
        return false;
    bool ok = true;
    if (old) {
        ok = fchmod(file.Get(), old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != geteuid() || old->st_gid != getegid()))
            ok = fchown(file.Get(), old->st_uid, old->st_gid) == 0;
    }
    ok = ok && WriteAt(file.Get(), data, size) && fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    FileHandle folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Open())
        fsync(folder.Get());
    return true;
}

// Where a chain of symbolic links ends in nothing: the path a save creates.
std::optional<std::string> MissingLinkTarget(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        char next[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), next, sizeof next);
        if (n < 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (n == sizeof next)
            return std::nullopt;
        const std::string link(next, static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<unsigned char>> ReadRegularFile(const std::string& path,
                                                          std::size_t maxBytes, bool forUpdate)
{
    FileHandle file(open(path.c_str(), (forUpdate ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC));
    if (!OpenedRegular(file))
        return std::nullopt;
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof block, maxBytes - bytes.size());
        const ssize_t n = read(file.Get(), block, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
}

bool SaveWholeFile(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::string target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::optional<std::string> end;
        if (stat(path.c_str(), &st) != 0) {
            end = errno == ENOENT ? MissingLinkTarget(path) : std::nullopt;
        } else if (char* resolved = realpath(path.c_str(), nullptr)) {
            end = resolved;
            std::free(resolved);
        }
        if (!end)
            return false;
        target = *end;
    }
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        return ReplaceByRename(target, data, size, nullptr) || CreateInPlace(target, data, size);
    }
    // A file we may not write is protected on purpose: replacing it would defeat that.
    FileHandle probe(open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!OpenedRegular(probe))
        return false;
    probe.Close();
    if (st.st_nlink == 1 && ReplaceByRename(target, data, size, &st))
        return true;
    return WriteInPlace(target, data, size);
}

}  // namespace Platform
