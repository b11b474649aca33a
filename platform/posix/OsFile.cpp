#include "platform/OsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileException.h"
#include "platform/posix/PosixFileCalls.h"

namespace folvex {

int OpenErrorCause(int osError) {
    switch (osError) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return causeBadPath;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return causeAccessDenied;
        case ENOSPC:
        case EDQUOT:
            return causeDiskFull;
        case EWOULDBLOCK:
            return causeSharingViolation;
        case EMFILE:
        case ENFILE:
            return causeTooManyOpenFiles;
        case EIO:
            return causeHardIO;
        default:
            return causeGeneric;
    }
}

int WriteErrorCause(int osError) {
    switch (osError) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return causeDiskFull;
        case EIO:
            return causeHardIO;
        case ESPIPE:
            return causeBadSeek;
        case EBADF:
            return causeInvalidFile;
        default:
            return causeGeneric;
    }
}

namespace {

int SetWriteLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    // A lock of this open file, not of the process: closing another
    // descriptor of the same file elsewhere in the program keeps it.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINVAL) return -1;
#endif
    return ::fcntl(fd, F_SETLK, &lock);
}

std::int64_t WriteSome(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}

const PosixFileCalls kHostCalls = {::flock, SetWriteLock, WriteSome, ::close, ::statx};

bool LockUnsupported(int error) {
    // Some network and FUSE file systems know one kind of lock, or none.
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// 0 when the list file may be written, else why not. flock and fcntl locks
// do not see each other on most file systems, and programs take either, so
// both are taken: a file that another program holds by either is refused.
// Where the file system supports neither, the file is written unlocked.
int LockListFile(int fd) {
    const PosixFileCalls& calls = ListFileCalls();
    if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (!LockUnsupported(error)) return error;
    }
    if (calls.setWriteLock(fd) != 0) {
        const int error = errno;
        // fcntl says EACCES or EAGAIN for a lock held by another program:
        // that is the sharing failure, not a denied access.
        if (error == EAGAIN || error == EACCES) return EWOULDBLOCK;
        if (!LockUnsupported(error)) return error;
    }
    return 0;
}

// Opens an existing file as it is, or makes a missing one. A file is made
// only where none was, so that the job can take away what it made and
// nothing else.
int OpenOrCreate(const std::string& path, bool& created) {
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    created = false;
    const int fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (made >= 0 || errno != EEXIST) {
        created = made >= 0;
        return made;
    }
    // O_EXCL never follows a link: this is a link to a missing file (a
    // shell redirection makes its target), or a file another program made
    // in between, which is not ours.
    struct stat st {};
    const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    const int opened = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    created = opened >= 0 && link;
    return opened;
}

}  // namespace

PosixFileCalls& ListFileCalls() {
    static PosixFileCalls calls = kHostCalls;
    return calls;
}

const PosixFileCalls& HostFileCalls() { return kHostCalls; }

OsListFile OsOpenListFile(const std::string& path, int& cause, int& osError, bool emptyLater) {
    auto fail = [&](int error) {
        osError = error;
        cause = OpenErrorCause(error);
        return OsListFile{};
    };
    if (path.find('\0') != std::string::npos) return fail(ENOENT);
    // Open without truncating: a file that another program holds locked
    // must come out of a failed open unchanged.
    OsListFile opened;
    const int fd = OpenOrCreate(path, opened.created);
    if (fd < 0) return fail(errno);
    opened.handle = fd;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool regular = known && S_ISREG(st.st_mode);
    if (known) {
        opened.device = static_cast<std::uint64_t>(st.st_dev);
        opened.index = static_cast<std::uint64_t>(st.st_ino);
    }
    const auto undo = [&](int error) {
        if (opened.created) OsRemoveCreatedFile(path, opened);
        ::close(fd);
        return fail(error);
    };
    // A device or a pipe is everyone's, as for a shell redirection: another
    // writer's lock on /dev/null or a terminal must not refuse a list.
    if (!regular) return opened;
    if (const int refused = LockListFile(fd); refused != 0) return undo(refused);
    if (emptyLater) {
        opened.toEmpty = true;
        return opened;
    }
    if (::ftruncate(fd, 0) != 0) return undo(errno);
    return opened;
}

bool OsEmptyListFile(OsHandle file, int& osError) {
    if (::ftruncate(static_cast<int>(file), 0) == 0) return true;
    osError = errno;
    return false;
}

bool OsRemoveCreatedFile(const std::string& path, const OsListFile& file) {
    if (!file.created) return false;
    // Through a link the file made is the link's target, and the link stays.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return false;
    struct stat st {};
    const bool same = ::stat(real, &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<std::uint64_t>(st.st_dev) == file.device &&
                      static_cast<std::uint64_t>(st.st_ino) == file.index;
    const bool removed = same && ::unlink(real) == 0;
    std::free(real);
    return removed;
}

OsHandle OsStandardOutput() { return STDOUT_FILENO; }

std::int64_t OsWrite(OsHandle file, const char* data, std::size_t size, int& osError) {
    for (;;) {
        const std::int64_t put = ListFileCalls().write(static_cast<int>(file), data, size);
        if (put >= 0) return put;
        if (errno != EINTR) {
            osError = errno;
            return -1;
        }
    }
}

bool OsClose(OsHandle file, int& osError) {
    if (ListFileCalls().close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
    osError = errno;
    return false;
}

}  // namespace folvex
