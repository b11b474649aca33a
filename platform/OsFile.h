#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folvex {

// The host calls beneath the list file. A handle is a descriptor on POSIX
// and a HANDLE on Windows; kNoFile marks none.
using OsHandle = std::intptr_t;
inline constexpr OsHandle kNoFile = -1;

// Opens for writing, creating the file when it is missing, shared with
// nobody, and empties it. The path itself is opened, as a shell redirection
// opens it: a link is written through to its target, a device or a pipe is
// written and never replaced or emptied, an existing file keeps its mode.
// A file held by another opener is neither emptied nor changed. On failure
// returns kNoFile with the file-layer cause in `cause` and the host's error
// number in `osError`.
OsHandle OsOpenListFile(const std::string& path, int& cause, int& osError);

// The process's standard output; never closed through this layer.
OsHandle OsStandardOutput();

// Writes up to `size` bytes at the current position (a pipe has no other);
// the count written, or -1 with the host's error number in `osError`.
std::int64_t OsWrite(OsHandle file, const char* data, std::size_t size, int& osError);

// False, with `osError` set, when the close reported a failure.
bool OsClose(OsHandle file, int& osError);

}  // namespace folvex
