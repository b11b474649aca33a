#pragma once

#include <cstddef>
#include <cstdint>

struct statx;

namespace folvex {

// The system calls of the list file that a file system may refuse, and the
// status query of the entries listed, in one table, so that a test can make
// each of them fail as a host would. Each behaves as its namesake: -1 with
// errno set on failure. `setWriteLock` takes a write lock on the whole file
// through fcntl, without waiting.
struct PosixFileCalls {
    int (*flock)(int fd, int operation);
    int (*setWriteLock)(int fd);
    std::int64_t (*write)(int fd, const char* data, std::size_t size);
    int (*close)(int fd);
    int (*statx)(int dirFd, const char* path, int flags, unsigned mask, struct ::statx* status);
};

// The table in use: the host's calls unless a test has replaced some.
PosixFileCalls& ListFileCalls();
// The host's own calls, to put back.
const PosixFileCalls& HostFileCalls();

}  // namespace folvex
