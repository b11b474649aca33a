#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/OsFile.h"

namespace folvex::test {

// Failures of the host calls beneath the list file, as a file system would
// give them: each test sets what fails, and the host's calls come back after.
struct InjectedFaults {
    int flockError = 0;  // flock fails with this; 0: the host's flock
    int lockError = 0;   // the fcntl lock fails with this; 0: the host's
    int writeError = 0;  // writes fail with this once writesLeft are done
    int writesLeft = 0;
    int closeError = 0;  // the close closes, then reports this
    // Status queries (statx) of entries with this name fail with
    // statusError; of every entry when the name is empty.
    int statusError = 0;
    const char* statusFailsFor = "";
};
inline InjectedFaults g_faults;

class FaultyFileCalls {
  public:
    explicit FaultyFileCalls(const InjectedFaults& faults) {
        g_faults = faults;
        PosixFileCalls& calls = ListFileCalls();
        calls.flock = [](int fd, int operation) {
            if (g_faults.flockError == 0) return HostFileCalls().flock(fd, operation);
            errno = g_faults.flockError;
            return -1;
        };
        calls.setWriteLock = [](int fd) {
            if (g_faults.lockError == 0) return HostFileCalls().setWriteLock(fd);
            errno = g_faults.lockError;
            return -1;
        };
        calls.write = [](int fd, const char* data, std::size_t size) -> std::int64_t {
            if (g_faults.writeError == 0 || g_faults.writesLeft-- > 0)
                return HostFileCalls().write(fd, data, size);
            errno = g_faults.writeError;
            return -1;
        };
        calls.close = [](int fd) {
            const int closed = HostFileCalls().close(fd);
            if (g_faults.closeError == 0) return closed;
            errno = g_faults.closeError;
            return -1;
        };
        calls.statx = [](int dirFd, const char* path, int flags, unsigned mask,
                         struct ::statx* status) {
            const std::string_view name = path;
            const std::string_view only = g_faults.statusFailsFor;
            const bool fails =
                g_faults.statusError != 0 &&
                (only.empty() || name == only ||
                 (name.ends_with(only) && name[name.size() - only.size() - 1] == '/'));
            if (!fails) return HostFileCalls().statx(dirFd, path, flags, mask, status);
            errno = g_faults.statusError;
            return -1;
        };
    }
    ~FaultyFileCalls() { ListFileCalls() = HostFileCalls(); }
    FaultyFileCalls(const FaultyFileCalls&) = delete;
    FaultyFileCalls& operator=(const FaultyFileCalls&) = delete;
};

}  // namespace folvex::test
