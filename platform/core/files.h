// Whole small files as a player's data needs them: only a regular file counts as there, and a
// save keeps what the file is (its mode, owner and group, its hard links, the link to it).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The bytes of a regular file, at most maxBytes of them; nothing when the path is missing, is not
// a regular file (a directory, a FIFO, a device) or cannot be read. forUpdate also asks that the
// file may be written, as a file opened for update must.
std::optional<std::vector<unsigned char>> ReadRegularFile(const std::string& path,
                                                          std::size_t maxBytes, bool forUpdate);

// Replaces the file's contents with size bytes; false when they could not be saved, and then the
// old contents stay, and a file that was not there is still not there. A kill at any moment
// leaves the old contents or the new ones, never a mix:
// - a new file, or a file of this folder with one link, goes to a temporary file that takes the
//   old one's mode, owner and group and then replaces it;
// - a file with other hard links, one whose owner or group cannot be carried over, or one in a
//   folder that takes no new file is written in place, in one write (and must be readable, so
//   that a write the disk cuts short can be undone);
// - a symbolic link keeps pointing where it did: its target is saved, and created when missing.
// A file that may not be written, or that is not a regular file, is left alone (false).
bool SaveWholeFile(const std::string& path, const unsigned char* data, std::size_t size);

}  // namespace Platform
