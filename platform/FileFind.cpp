#include "platform/FileFind.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/WinText.h"
// The API's name macro would rename CFileFind::FindNextFile.
#undef FindNextFile
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace folvex {

namespace {

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

bool NameOrderLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const auto cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

#ifdef _WIN32

namespace {

// FILETIME counts 100 ns steps from 1601-01-01 UTC.
std::int64_t UnixSeconds(const FILETIME& time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000) - 11644473600;
}

// One folder's entries through FindFirstFile, read whole and sorted like the
// POSIX side. Links and junctions carry the directory attribute and are
// entered; paths past the API's limit cannot be searched, which ends loops.
class WinFileFind final : public CFileFind {
  public:
    explicit WinFileFind(std::string folder) : m_folder(std::move(folder)) {}

    bool Load() {
        const std::wstring pattern = Utf8ToWide(WithSeparator(m_folder) + "*.*");
        if (pattern.empty()) return false;
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) return false;
        do {
            const std::wstring_view name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            m_entries.push_back(
                {WideToUtf8(name),
                 (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                 {(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                  UnixSeconds(data.ftLastWriteTime)}});
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return NameOrderLess(a.name, b.name); });
        return true;
    }

    bool FindNextFile() override {
        ++m_current;
        return m_current + 1 < m_entries.size();
    }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return m_entries[m_current].isDirectory; }
    std::string_view GetFileName() const override { return m_entries[m_current].name; }
    std::size_t GetCount() const override { return m_entries.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override { return m_entries[i].name; }
    bool IsDirectoryAt(std::size_t i) const override { return m_entries[i].isDirectory; }
    std::string GetFilePath() const override {
        return WithSeparator(m_folder) + m_entries[m_current].name;
    }
    // The enumeration already told: no further query.
    bool GetStatus(FileStatus& status) const override {
        status = m_entries[m_current].status;
        return true;
    }

  private:
    struct Entry {
        std::string name;
        bool isDirectory;
        FileStatus status;
    };

    static std::string WithSeparator(std::string path) {
        if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
        return path;
    }

    std::string m_folder;
    std::vector<Entry> m_entries;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

}  // namespace

DiskFolderSource::DiskFolderSource() = default;
DiskFolderSource::DiskFolderSource(const Options& options) : m_options(options) {}

// Paths past the API's limit cannot be searched, which ends loops through
// links and junctions.
std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    auto find = std::make_unique<WinFileFind>(folder);
    if (!find->Load()) return nullptr;
    return find;
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    return FindFile(parent.GetFilePath());
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    const std::wstring wide = Utf8ToWide(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.mtime = UnixSeconds(data.ftLastWriteTime);
    return true;
}

bool CanListFolder(const std::string& folder) {
    const std::wstring wide = Utf8ToWide(folder);
    if (wide.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

namespace {

// Deep trees keep one descriptor open per level; the default soft limit of
// 1024 would end the walk long before its depth limit of 4096.
bool RaiseOpenFileLimit() {
    static bool tried = false;
    if (tried) return false;
    tried = true;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// One statx: only size and modification time are asked for, and a network
// file system need not fetch fresh values for them.
bool StatusAt(int dirFd, const char* name, bool followLink, FileStatus& status) {
    struct statx st {};
    const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (followLink ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(dirFd, name, flags, STATX_SIZE | STATX_MTIME, &st) != 0) return false;
    status.size = st.stx_size;
    status.mtime = st.stx_mtime.tv_sec;
    return true;
}

int OpenFolder(int dirFd, const char* name, bool followLink = true) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    int fd = ::openat(dirFd, name, flags);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && RaiseOpenFileLimit()) {
        fd = ::openat(dirFd, name, flags);
    }
    return fd;
}

class DiskFileFind final : public CFileFind {
  public:
    // The root enumeration keeps its folder's path; the others ask their
    // parent, whose current entry is their folder while they exist.
    DiskFileFind(int fd, std::string rootFolder, const DiskFileFind* parent)
        : m_fd(fd), m_rootFolder(std::move(rootFolder)), m_parent(parent) {}
    ~DiskFileFind() override { ::close(m_fd); }
    DiskFileFind(const DiskFileFind&) = delete;
    DiskFileFind& operator=(const DiskFileFind&) = delete;

    // Reads and sorts every entry; false when the folder cannot be read, is
    // the same folder as one of its ancestors, or is on another device than
    // `onlyDevice` - 1 (when that is not 0).
    bool Load(std::uint64_t onlyDevice) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) return false;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        if (onlyDevice != 0 && static_cast<std::uint64_t>(m_dev) + 1 != onlyDevice) return false;
        for (const DiskFileFind* up = m_parent; up != nullptr; up = up->m_parent) {
            if (up->m_dev == m_dev && up->m_ino == m_ino) return false;
        }
        if (!ReadEntries()) return false;
        std::sort(m_entries.begin(), m_entries.end(), [this](const Entry& a, const Entry& b) {
            return NameOrderLess(Name(a), Name(b));
        });
        return true;
    }

    bool FindNextFile() override {
        ++m_current;
        return m_current + 1 < m_entries.size();
    }
    bool IsDots() const override {
        const std::string_view name = GetFileName();
        return name == "." || name == "..";
    }
    bool IsDirectory() const override { return m_entries[m_current].isDirectory; }
    std::string_view GetFileName() const override { return Name(m_entries[m_current]); }
    std::size_t GetCount() const override { return m_entries.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override { return Name(m_entries[i]); }
    bool IsDirectoryAt(std::size_t i) const override { return m_entries[i].isDirectory; }
    bool IsLink() const { return m_entries[m_current].isLink; }
    dev_t Device() const { return m_dev; }
    std::string GetFilePath() const override {
        std::string path = m_parent != nullptr ? m_parent->GetFilePath() : m_rootFolder;
        if (path.empty() || path.back() != '/') path += '/';
        path += GetFileName();
        return path;
    }

    int Fd() const { return m_fd; }

    bool GetStatus(FileStatus& status) const override {
        return StatusAt(m_fd, m_names.data() + m_entries[m_current].offset, false, status);
    }

  private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        bool isDirectory;
        bool isLink;
    };

    std::string_view Name(const Entry& e) const { return {m_names.data() + e.offset, e.length}; }

    bool ReadEntries() {
        alignas(8) static thread_local char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::getdents64(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // An error after some entries makes the last entry read the
            // folder's last one.
            if (got < 0) return !m_entries.empty() || errno == ENOENT;
            if (got == 0) return true;
            for (ssize_t at = 0; at < got;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += d->d_reclen;
                Add(d->d_name, d->d_type);
            }
        }
    }

    void Add(const char* name, unsigned char type) {
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
        bool isDirectory = type == DT_DIR;
        bool isLink = type == DT_LNK;
        struct stat st {};
        if (type == DT_UNKNOWN && ::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            isLink = S_ISLNK(st.st_mode);
            isDirectory = S_ISDIR(st.st_mode);
        }
        if (isLink) isDirectory = ::fstatat(m_fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        const std::size_t length = std::strlen(name);
        m_entries.push_back({static_cast<std::uint32_t>(m_names.size()),
                             static_cast<std::uint32_t>(length), isDirectory, isLink});
        // With its NUL, so the name can be passed to the host as it is.
        m_names.insert(m_names.end(), name, name + length + 1);
    }

    int m_fd;
    std::string m_rootFolder;
    const DiskFileFind* m_parent;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::vector<char> m_names;
    std::vector<Entry> m_entries;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

std::unique_ptr<DiskFileFind> Start(int fd, std::string folder, const DiskFileFind* parent,
                                    std::uint64_t onlyDevice) {
    if (fd < 0) return nullptr;
    auto find = std::make_unique<DiskFileFind>(fd, std::move(folder), parent);
    if (!find->Load(onlyDevice)) return nullptr;
    return find;
}

}  // namespace

DiskFolderSource::DiskFolderSource() = default;
DiskFolderSource::DiskFolderSource(const Options& options) : m_options(options) {}

std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return nullptr;
    auto find = Start(OpenFolder(AT_FDCWD, folder.c_str()), folder, nullptr, 0);
    // The listed folder's device, kept in its encoded form; 0 is a valid
    // device number, so one is added.
    if (find) m_rootDevice = static_cast<std::uint64_t>(find->Device()) + 1;
    return find;
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    const auto& disk = static_cast<const DiskFileFind&>(parent);
    if (disk.IsLink() && !m_options.followLinks) return nullptr;
    const std::string name(disk.GetFileName());
    return Start(OpenFolder(disk.Fd(), name.c_str(), disk.IsLink()), std::string(), &disk,
                 m_options.oneFileSystem ? m_rootDevice : 0);
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return StatusAt(AT_FDCWD, path.c_str(), true, status);
}

bool CanListFolder(const std::string& folder) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return false;
    const int fd = OpenFolder(AT_FDCWD, folder.c_str());
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

#endif

}  // namespace folvex
