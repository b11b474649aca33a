#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Why a file was unavailable.
struct FileReadFailure {
    enum Kind {
        none,
        locked,          // another program holds a lock that keeps readers out
        notRegularFile,  // a folder, a FIFO, a device
        accessDenied,    // EACCES, EPERM
        ioError,         // EIO: the medium or the device failed
        other,           // see `error`
    };
    Kind kind = none;
    int error = 0;  // errno of the call that failed; 0 for a lock or a file kind
};

FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                             FileReadFailure* failure = nullptr);

// The one call through which ReplaceWholeFile's bytes reach the disk; like
// ::write it returns the count written, or -1 with errno set. Tests put in
// one that fails after any number of bytes.
using FileWriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;

struct ReplaceOptions {
    // The names a copy of the old file may be kept under, in the order they
    // are tried.
    std::vector<std::string> backupPaths;
    // When set and the old file has content, a copy of it is kept under the
    // first of `backupPaths` that is free (written beside and given its name
    // only if the name is still free), unless one of them already holds the
    // same bytes. When every name is taken by other contents, the copies
    // rotate: the one under the first name, the oldest, goes, the others
    // move down one name, and the new copy takes the last name.
    bool makeBackup = false;
    // Saves that were killed leave "<name>.new-<pid>-<n>-<t>" files beside
    // the file and its backups; those older than this are removed. Younger
    // ones may belong to a save still running in another process.
    std::chrono::seconds leftoverAge{60};
    FileWriteFunction write;  // empty: ::write
    // How long a file that another program holds locked is waited for (it
    // is asked for again every 20 ms); 0: not at all.
    std::chrono::milliseconds lockWait{0};
    // When set and the file exists, what is written is merge(the file's
    // bytes), read while the file is held locked, so that no other save
    // comes between the read and the replace. A file that cannot be read
    // whole is replaced by `contents` as they are.
    std::function<std::string(std::string_view current)> merge;
};

// Where a failed replace failed: the name that could not be written (the
// file itself, or one of the backup names) and the system's error number
// (0 when the host did not tell).
struct ReplaceFailure {
    std::string path;
    int error = 0;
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
                               const ReplaceOptions& options = {},
                               ReplaceFailure* failure = nullptr);

}  // namespace folvex
