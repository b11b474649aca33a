#include "platform/OsFile.h"

#include <windows.h>

#include "platform/FileException.h"
#include "platform/win32/WinText.h"

namespace folvex {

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

// Kept apart from OpenErrorCause because the same code can mean something else here: ERROR_CRC is
// causeHardIO for a write but causeGeneric for an open.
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

// Volume serial number and file index together tell one file from another whatever its path. The
// index is joined from two halves: high 1 and low 5 give 4294967301. On failure identity is left
// as it was.
bool IdentityOf(HANDLE file, OsListFile& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

OsListFile OsOpenListFile(const std::string& path, int& cause, int& osError, bool emptyLater) {
    // The system would read a NUL as the path's end and open a shorter one.
    if (path.find('\0') != std::string::npos) {
        osError = ERROR_INVALID_NAME;
        cause = OpenErrorCause(osError);
        return {};
    }
    const std::wstring wide = LongPath(path);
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
    if (emptyLater && ::GetFileType(file) == FILE_TYPE_DISK) {
        opened.toEmpty = true;
        return opened;
    }
    if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
        osError = static_cast<int>(::GetLastError());
        cause = OpenErrorCause(osError);
        ::CloseHandle(file);
        if (opened.created) OsRemoveCreatedFile(path, opened);
        return {};
    }
    return opened;
}

bool OsEmptyListFile(OsHandle file, int& osError) {
    // Just opened: the file pointer is at the start.
    if (::SetEndOfFile(reinterpret_cast<HANDLE>(file))) return true;
    osError = static_cast<int>(::GetLastError());
    return false;
}

bool OsRemoveCreatedFile(const std::string& path, const OsListFile& created) {
    if (!created.created) return false;
    const std::wstring wide = LongPath(path);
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
    // WriteFile counts in 32 bits: 4 GiB cast directly would become 0. At most 1 GiB is written
    // per call, so the caller goes on from the returned count.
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

}  // namespace folvex
