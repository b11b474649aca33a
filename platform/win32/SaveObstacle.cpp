#include "platform/SaveObstacle.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32/WinText.h"

namespace folvex {

namespace {

std::string FolderOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return ".";
    // "C:\Folvex.cfg" lies in "C:\", not in "C:".
    if (separator == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// The error the shared message words, for what the last call told.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_NOT_READY:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// Whether the folder takes a new name: a file made there with a name of its
// own and gone again when its handle closes. 0, or the error that refused it.
DWORD FolderRefusesNewNames(const std::string& folder) {
    std::string probe = folder;
    if (probe.back() != '\\' && probe.back() != '/') probe += '\\';
    probe += ".folvex-save-check-" + std::to_string(::GetCurrentProcessId());
    const HANDLE handle = ::CreateFileW(LongPath(probe).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A name left by a check that did not end is no refusal of the folder.
        return error == ERROR_FILE_EXISTS ? 0 : error;
    }
    ::CloseHandle(handle);
    return 0;
}

}  // namespace

// The Windows counterparts of the checks on POSIX: the folder's attributes
// and a probe for a new name, the file's attributes, its share mode (the
// locks of other programs) and the volume's free space.
SaveObstacle FindSaveObstacle(const std::string& path) {
    const std::string folder = FolderOf(path);
    const DWORD folderAttributes = ::GetFileAttributesW(LongPath(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) {
        return {SaveObstacle::badFolder, ErrnoOf(::GetLastError()), folder};
    }
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {SaveObstacle::badFolder, ENOTDIR, folder};
    }
    if (const DWORD refused = FolderRefusesNewNames(folder)) {
        if (IsDiskFull(refused)) return {SaveObstacle::diskFull, ENOSPC, {}};
        return {SaveObstacle::badFolder, ErrnoOf(refused), folder};
    }
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {SaveObstacle::badFile, EISDIR, {}};
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return {SaveObstacle::badFile, EACCES, {}};
        // Opened for writing and shared with no one, as a save replaces it.
        const HANDLE handle = ::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                return {SaveObstacle::heldByAnother, 0, {}};
            }
            if (error == ERROR_ACCESS_DENIED) return {SaveObstacle::badFile, EACCES, {}};
        } else {
            ::CloseHandle(handle);
        }
    }
    ULARGE_INTEGER available{};
    if (::GetDiskFreeSpaceExW(LongPath(folder).c_str(), &available, nullptr, nullptr) &&
        available.QuadPart == 0) {
        return {SaveObstacle::diskFull, ENOSPC, {}};
    }
    return {};
}

}  // namespace folvex
