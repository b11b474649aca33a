#include "platform/OsFile.h"

#include "platform/FileException.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WinText.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace folvex {

#ifdef _WIN32

int OpenErrorCause(int osError) {
    switch (static_cast<DWORD>(osError)) {
        case ERROR_FILE_NOT_FOUND:
            return causeFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return causeBadPath;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
            return causeAccessDenied;
        case ERROR_BAD_FORMAT:
        case ERROR_BAD_DEV_TYPE:
        case ERROR_INVALID_HANDLE:
            return causeInvalidFile;
        case ERROR_NO_SPOOL_SPACE:
            return causeDirectoryFull;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return causeDiskFull;
        case ERROR_SHARING_VIOLATION:
            return causeSharingViolation;
        case ERROR_LOCK_VIOLATION:
            return causeLockViolation;
        case ERROR_TOO_MANY_OPEN_FILES:
            return causeTooManyOpenFiles;
        default:
            return causeGeneric;
    }
}

int WriteErrorCause(int osError) {
    switch (static_cast<DWORD>(osError)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return causeDiskFull;
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_WRITE_FAULT:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_GEN_FAILURE:
            return causeHardIO;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return causeBadSeek;
        case ERROR_INVALID_HANDLE:
            return causeInvalidFile;
        default:
            return causeGeneric;
    }
}

namespace {

bool IdentityOf(HANDLE file, OsListFile& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

OsListFile OsOpenListFile(const std::string& path, int& cause, int& osError) {
    // The system would read a NUL as the path's end and open a shorter one.
    if (path.find('\0') != std::string::npos) {
        osError = ERROR_INVALID_NAME;
        cause = OpenErrorCause(osError);
        return {};
    }
    const std::wstring wide = Utf8ToWide(path);
    // No sharing: the open itself fails while another program holds the file.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        osError = static_cast<int>(::GetLastError());
        cause = OpenErrorCause(osError);
        return {};
    }
    OsListFile opened;
    opened.handle = reinterpret_cast<OsHandle>(file);
    opened.created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (opened.created) IdentityOf(file, opened);
    if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
        osError = static_cast<int>(::GetLastError());
        cause = OpenErrorCause(osError);
        ::CloseHandle(file);
        if (opened.created) OsRemoveCreatedFile(path, opened);
        return {};
    }
    return opened;
}

bool OsRemoveCreatedFile(const std::string& path, const OsListFile& created) {
    if (!created.created) return false;
    const std::wstring wide = Utf8ToWide(path);
    // Opened for no access at all, only to learn which file the path names.
    HANDLE probe =
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    OsListFile now;
    const bool same =
        IdentityOf(probe, now) && now.device == created.device && now.index == created.index;
    ::CloseHandle(probe);
    return same && ::DeleteFileW(wide.c_str());
}

OsHandle OsStandardOutput() {
    return reinterpret_cast<OsHandle>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::int64_t OsWrite(OsHandle file, const char* data, std::size_t size, int& osError) {
    const DWORD chunk = static_cast<DWORD>(size > 0x40000000u ? 0x40000000u : size);
    DWORD done = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(file), data, chunk, &done, nullptr)) {
        osError = static_cast<int>(::GetLastError());
        return -1;
    }
    return done;
}

bool OsClose(OsHandle file, int& osError) {
    if (::CloseHandle(reinterpret_cast<HANDLE>(file))) return true;
    osError = static_cast<int>(::GetLastError());
    return false;
}

#else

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

const PosixFileCalls kHostCalls = {::flock, SetWriteLock, WriteSome, ::close};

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

OsListFile OsOpenListFile(const std::string& path, int& cause, int& osError) {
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
    if (::ftruncate(fd, 0) != 0) return undo(errno);
    return opened;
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

#endif

}  // namespace folvex
