// The fuzz input as a file with a path, so the file-reading paths (open, type check, read) are
// fuzzed too and not only the parsers on bytes in memory. A memory file costs no disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

class FuzzFile {
public:
    FuzzFile(const std::uint8_t* data, std::size_t size) : FFd(memfd_create("fuzz", MFD_CLOEXEC))
    {
        if (FFd < 0 || (size > 0 && write(FFd, data, size) != static_cast<ssize_t>(size)))
            __builtin_trap();
        Path = "/proc/self/fd/" + std::to_string(FFd);
    }
    ~FuzzFile() { close(FFd); }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    std::string Path;

private:
    int FFd;
};
