#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace folvex {

// Small files that are read whole and replaced whole (the settings file).
// Another program's lock (flock) is honoured: an exclusively locked file is
// not read, and a file locked in any way is not replaced.

enum class FileReadResult {
    read,         // `bytes` holds the file, or its first maxBytes bytes
    missing,      // there is no such file
    unavailable,  // it exists but could not be read: locked, not a regular
                  // file, no permission, or a read failed
};

FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// The one call through which ReplaceWholeFile's bytes reach the disk; like
// ::write it returns the count written, or -1 with errno set. Tests put in
// one that fails after any number of bytes.
using FileWriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;

struct ReplaceOptions {
    // When set and the old file has content, a copy of the old file is made
    // here (itself written beside and renamed) before the file is replaced.
    std::string backupPath;
    FileWriteFunction write;  // empty: ::write
};

enum class ReplaceResult {
    replaced,
    locked,  // another program holds the old file locked; nothing changed
    failed,  // nothing changed (a backup may have been made)
};

// Writes `contents` into a new file beside `path`, flushes it to the disk,
// and renames it over `path`. Whatever fails, `path` is left as it was: the
// old file whole, or no file. An old file that cannot be opened for writing
// (no permission, a read-only file system) is not replaced. The new file
// takes the old file's permissions; a symbolic link is replaced at its
// target.
ReplaceResult ReplaceWholeFile(const std::string& path, std::string_view contents,
                          const ReplaceOptions& options = {});

}  // namespace folvex
