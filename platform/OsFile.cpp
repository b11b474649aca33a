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

OsHandle OsOpenListFile(const std::string& path, int& cause, int& osError) {
    const std::wstring wide = Utf8ToWide(path);
    // No sharing: the open itself fails while another program holds the file.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        osError = static_cast<int>(::GetLastError());
        cause = OpenErrorCause(osError);
        return kNoFile;
    }
    if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
        osError = static_cast<int>(::GetLastError());
        cause = OpenErrorCause(osError);
        ::CloseHandle(file);
        return kNoFile;
    }
    return reinterpret_cast<OsHandle>(file);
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

OsHandle OsOpenListFile(const std::string& path, int& cause, int& osError) {
    auto fail = [&](int error) {
        osError = error;
        cause = OpenErrorCause(error);
        return kNoFile;
    };
    if (path.find('\0') != std::string::npos) return fail(ENOENT);
    // Open without truncating: a file that another program holds locked
    // must come out of a failed open unchanged.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return fail(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a lock that someone holds refuses a device or a pipe; some of
    // them cannot be locked at all.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (regular || errno == EWOULDBLOCK)) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (regular && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    return fd;
}

OsHandle OsStandardOutput() { return STDOUT_FILENO; }

std::int64_t OsWrite(OsHandle file, const char* data, std::size_t size, int& osError) {
    for (;;) {
        const ssize_t put = ::write(static_cast<int>(file), data, size);
        if (put >= 0) return put;
        if (errno != EINTR) {
            osError = errno;
            return -1;
        }
    }
}

bool OsClose(OsHandle file, int& osError) {
    if (::close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
    osError = errno;
    return false;
}

#endif

}  // namespace folvex
