#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace folvex {

// The host calls beneath the list file. A handle is a descriptor on POSIX
// and a HANDLE on Windows; kNoFile marks none.
using OsHandle = std::intptr_t;
inline constexpr OsHandle kNoFile = -1;

// Opens for reading and writing, creating the file when it is missing,
// shared with nobody, and empties it. A file held by another opener is
// neither emptied nor changed. On failure returns kNoFile with the
// file-layer cause in `cause` and the host's error number in `osError`.
OsHandle OsOpenListFile(const std::string& path, int& cause, int& osError);

// Read or write up to `size` bytes at `offset`; the count done, or -1 with
// the host's error number in `osError`.
std::int64_t OsReadAt(OsHandle file, char* data, std::size_t size, std::uint64_t offset,
                      int& osError);
std::int64_t OsWriteAt(OsHandle file, const char* data, std::size_t size, std::uint64_t offset,
                       int& osError);

// False, with `osError` set, when the close reported a failure.
bool OsClose(OsHandle file, int& osError);

}  // namespace folvex
