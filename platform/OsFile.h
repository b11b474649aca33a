#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folvex {

// The host calls beneath the list file. A handle is a descriptor on POSIX
// and a HANDLE on Windows; kNoFile marks none.
using OsHandle = std::intptr_t;
inline constexpr OsHandle kNoFile = -1;

// An open list file, and what is needed to take it away again when the job
// that made it could not write it.
struct OsListFile {
    OsHandle handle = kNoFile;
    // The open made the file (through a link: the link's target).
    bool created = false;
    // The file's identity on its device, so that a file another program has
    // put at the same path since is never taken for it.
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    // Opened with `emptyLater` and a file to empty: OsEmptyListFile's to do.
    bool toEmpty = false;
};

// Opens for writing, creating the file when it is missing, shared with
// nobody, and empties it. The path itself is opened, as a shell redirection
// opens it: a link is written through to its target, a device or a pipe is
// written and never replaced or emptied, an existing file keeps its mode.
// A file held by another opener is neither emptied nor changed. On failure
// returns no handle, with the file-layer cause in `cause` and the host's
// error number in `osError`, and a file the open made is gone again.
// With `emptyLater` a file is locked but not emptied yet (toEmpty says
// whether it is one to empty), so that the emptying, which frees what the
// file held, can run on another thread before the first write.
OsListFile OsOpenListFile(const std::string& path, int& cause, int& osError,
                          bool emptyLater = false);

// Empties a file that OsOpenListFile left to empty; false, with `osError`
// set, when it cannot.
bool OsEmptyListFile(OsHandle file, int& osError);

// Removes the file that OsOpenListFile made at `path`, when the path still
// leads to that very file; open or closed. False when nothing was removed.
bool OsRemoveCreatedFile(const std::string& path, const OsListFile& file);

// The process's standard output; never closed through this layer.
OsHandle OsStandardOutput();

// Writes up to `size` bytes at the current position (a pipe has no other);
// the count written, or -1 with the host's error number in `osError`.
std::int64_t OsWrite(OsHandle file, const char* data, std::size_t size, int& osError);

// False, with `osError` set, when the close reported a failure.
bool OsClose(OsHandle file, int& osError);

}  // namespace folvex
