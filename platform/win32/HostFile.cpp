#include "platform/HostFile.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/win32/WinText.h"

namespace folvex::hostfile {

// Share modes stand for the locks of other programs; _commit and MoveFileEx
// for fsync and rename.

namespace {

// Paths are UTF-8 like every text of the program; the calls take UTF-16.
int OpenShared(const std::string& path, int flags, int share) {
    int fd = -1;
    if (::_wsopen_s(&fd, LongPath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, share,
                    _S_IREAD | _S_IWRITE) != 0) {
        return -1;
    }
    return fd;
}

// Must run right after the failed open, before another call changes _doserrno. The system code is
// used because errno turns a sharing violation and a denied access alike into EACCES.
OpenStatus OpenFailure() {
    switch (_doserrno) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return OpenStatus::missing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OpenStatus::locked;
        default:
            return OpenStatus::failed;
    }
}

}  // namespace

// Reading lets others read too; replacing wants the file to itself.
OpenStatus OpenExisting(const std::string& path, bool forReplace, int& fd) {
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OpenStatus::notRegular;
    }
    fd = forReplace ? OpenShared(path, _O_RDWR, _SH_DENYRW)
                    : OpenShared(path, _O_RDONLY, _SH_DENYWR);
    return fd >= 0 ? OpenStatus::opened : OpenFailure();
}

OpenStatus OpenToRead(const std::string& path, bool followLink, int& fd) {
    fd = -1;
    const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
         (!followLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))) {
        return OpenStatus::notRegular;
    }
    fd = OpenShared(path, _O_RDONLY, _SH_DENYNO);
    if (fd < 0) return OpenFailure() == OpenStatus::missing ? OpenStatus::missing : OpenStatus::failed;
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) return OpenStatus::failed;
    return (st.st_mode & _S_IFREG) != 0 ? OpenStatus::opened : OpenStatus::notRegular;
}

int CreateNew(const std::string& path) {
    // _O_EXCL makes the open fail when the name is taken, so an existing file is not touched.
    return OpenShared(path, _O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYRW);
}

long WriteSome(int fd, const char* data, std::size_t size) {
    // The runtime counts in int, hence the cap. Fewer bytes than asked may be written, so the
    // caller goes on from the returned count; -1 means failure.
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

long ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    // This moves the descriptor's one file position, which WriteSome uses too.
    if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::uint64_t FileSize(int fd) {
    const __int64 size = ::_filelengthi64(fd);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

bool FlushToDisk(int fd) { return ::_commit(fd) == 0; }
bool CloseFile(int fd) { return ::_close(fd) == 0; }
void TakeOverMode(int, int) {}
int FileMode(int) { return 0; }

bool RenameOver(const std::string& from, const std::string& to) {
    return ::MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
NameResult RenameNoReplace(const std::string& from, const std::string& to) {
    if (::MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return NameResult::named;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NameResult::taken
                                                                       : NameResult::failed;
}

bool NameExists(const std::string& path) {
    return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int OpenToCompare(const std::string& path) { return OpenShared(path, _O_RDONLY, _SH_DENYNO); }

void RemoveFile(const std::string& path) { ::DeleteFileW(LongPath(path).c_str()); }
void SyncFolderOf(const std::string&) {}
// The rename cannot replace a file that is open.
const bool kCloseOldBeforeRename = true;
std::string ResolveLink(const std::string& path) { return path; }
int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }
int LastError() { return 0; }

const char* const kSeparators = "\\/";
std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(LongPath(path));
}
std::filesystem::path LexicalPath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}
std::string PathText(const std::filesystem::path& path) { return PathFromSystem(path.native()); }
std::string CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) return {};
    folder.resize(length);
    return PathFromSystem(folder);
}
std::string FsName(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::FILE* OpenReadStream(const std::string& path) {
    return ::_wfopen(LongPath(path).c_str(), L"rb");
}

std::string TemporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error || folder.empty()) return ".";
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end());
}

// _O_TEMPORARY: the file goes when its last handle closes.
std::FILE* OpenTemporaryStream(const std::string& folder) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder;
        if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
        name += "folvex-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter) +
                "-" + std::to_string(::GetTickCount()) + ".tmp";
        int fd = -1;
        if (::_wsopen_s(&fd, Utf8ToWide(name).c_str(),
                        _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY |
                            _O_SHORT_LIVED,
                        _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* stream = ::_fdopen(fd, "w+b");
        if (stream == nullptr) ::_close(fd);
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace folvex::hostfile
