#include "platform/FileFind.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/FileException.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WinText.h"
// The API's name macro would rename CFileFind::FindNextFile.
#undef FindNextFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/DiskFolder.h"
#include "platform/FolderReadAhead.h"
#endif

namespace folvex {

namespace {

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

int FolderErrorCause(int osError) {
    switch (osError) {
        case EMFILE:
        case ENFILE:
            return causeTooManyOpenFiles;
        case EIO:
            return causeHardIO;
        case ENOMEM:
            return causeOutOfMemory;
        default:
            return causeGeneric;
    }
}

std::unique_ptr<CFileFind> FolderNotRead(int osError, const std::string& folder) {
    switch (osError) {
        case EACCES:
        case EPERM:
        // Gone, or replaced by something else, since its parent was read.
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return nullptr;
        default:
            throw FolderReadError{FolderErrorCause(osError), osError, folder};
    }
}

unsigned DiskFolderSource::DefaultReadThreads() {
    // A thread reading a folder that is not in memory waits for the disk,
    // not for a core, and the disk answers faster with several requests at
    // once: more threads than cores pay off there. The read-ahead lets only
    // one per core work until reads wait for the disk.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(4 * cores, 8u);
}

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

// Folders are read one at a time here.
void DiskFolderSource::SetWalkFilter(std::function<bool(std::string_view, int)> enters) {
    m_walkFilter = std::move(enters);
}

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
    // The system would read a NUL as the path's end and judge a shorter one.
    if (folder.find('\0') != std::string::npos) return false;
    const std::wstring wide = Utf8ToWide(folder);
    if (wide.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

namespace {

bool TakeStatus(const DiskFolder::Status& read, FileStatus& status) {
    if (!read.known) return false;
    status.size = read.size;
    status.mtime = read.mtime;
    return true;
}

class DiskFileFind final : public CFileFind {
  public:
    // The root enumeration keeps its folder's path; the others ask their
    // parent, whose current entry is their folder while they exist. All of
    // one walk share its read-ahead, which ends with the last of them.
    DiskFileFind(std::shared_ptr<const DiskFolder> folder, std::string rootFolder,
                 const DiskFileFind* parent, std::shared_ptr<FolderReadAhead> readAhead)
        : m_folder(std::move(folder)),
          m_rootFolder(std::move(rootFolder)),
          m_parent(parent),
          m_readAhead(std::move(readAhead)) {}

    bool FindNextFile() override {
        ++m_current;
        return m_current + 1 < m_folder->entries.size();
    }
    bool IsDots() const override {
        const std::string_view name = GetFileName();
        return name == "." || name == "..";
    }
    bool IsDirectory() const override { return m_folder->entries[m_current].isDirectory; }
    std::string_view GetFileName() const override { return m_folder->Name(m_current); }
    std::size_t GetCount() const override { return m_folder->entries.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override { return m_folder->Name(i); }
    bool IsDirectoryAt(std::size_t i) const override { return m_folder->entries[i].isDirectory; }
    bool IsLink() const { return m_folder->entries[m_current].isLink; }
    std::string GetFilePath() const override {
        std::string path = m_parent != nullptr ? m_parent->GetFilePath() : m_rootFolder;
        if (path.empty() || path.back() != '/') path += '/';
        path += GetFileName();
        return path;
    }
    const std::shared_ptr<const DiskFolder>& Folder() const { return m_folder; }
    std::size_t Current() const { return m_current; }
    const std::shared_ptr<FolderReadAhead>& ReadAhead() const { return m_readAhead; }

    bool GetStatus(FileStatus& status) const override {
        if (!m_folder->statuses.empty()) return TakeStatus(m_folder->statuses[m_current], status);
        return TakeStatus(ReadDiskStatus(m_folder->fd, m_folder->CName(m_current), false), status);
    }

  private:
    std::shared_ptr<const DiskFolder> m_folder;
    std::string m_rootFolder;
    const DiskFileFind* m_parent;
    std::shared_ptr<FolderReadAhead> m_readAhead;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

}  // namespace

DiskFolderSource::DiskFolderSource() = default;
DiskFolderSource::DiskFolderSource(const Options& options) : m_options(options) {}

void DiskFolderSource::SetWalkFilter(std::function<bool(std::string_view, int)> enters) {
    m_walkFilter = std::move(enters);
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return nullptr;
    DiskFolderRead read = ReadDiskFolder(folder.c_str(), m_options.statuses);
    if (!read.folder) return read.error != 0 ? FolderNotRead(read.error, folder) : nullptr;
    // The listed folder's device, kept in its encoded form; 0 is a valid
    // device number, so one is added.
    m_rootDevice = static_cast<std::uint64_t>(read.folder->dev) + 1;
    std::shared_ptr<FolderReadAhead> readAhead;
    if (m_options.threads > 1) {
        const bool follow = m_options.followLinks;
        auto wanted = [follow, filter = m_walkFilter](const DiskFolder& parent, std::size_t i) {
            const DiskFolder::Entry& entry = parent.entries[i];
            if (!entry.isDirectory || (entry.isLink && !follow)) return false;
            return !filter || filter(parent.Name(i), parent.depth);
        };
        const FolderReadAhead::Limits limits{m_options.aheadFolders, m_options.aheadBytes};
        readAhead = std::make_shared<FolderReadAhead>(m_options.threads, limits, std::move(wanted),
                                                      ReadOptions());
        readAhead->Add(read.folder);
    }
    return std::make_unique<DiskFileFind>(std::move(read.folder), folder, nullptr,
                                          std::move(readAhead));
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    const auto& disk = static_cast<const DiskFileFind&>(parent);
    if (disk.IsLink() && !m_options.followLinks) return nullptr;
    const std::shared_ptr<FolderReadAhead>& readAhead = disk.ReadAhead();
    std::optional<DiskFolderRead> ahead;
    if (readAhead) ahead = readAhead->Take(*disk.Folder(), disk.Current());
    const DiskReadOptions options = ReadOptions();
    const bool readHere = !ahead;
    DiskFolderRead read =
        readHere ? ReadDiskFolder(disk.Folder(), disk.Current(), options) : std::move(*ahead);
    if (!read.folder && readAhead &&
        (read.error == EMFILE || read.error == ENFILE || read.error == ENOMEM)) {
        // What the folders read ahead hold may be what is missing: give it
        // back and go on as a walk without read-ahead, which then fails
        // where such a walk fails, or not at all.
        readAhead->Stop();
        read = ReadDiskFolder(disk.Folder(), disk.Current(), options);
    }
    if (!read.folder)
        return read.error != 0 ? FolderNotRead(read.error, disk.GetFilePath()) : nullptr;
    if (readHere && readAhead) readAhead->Add(read.folder);
    return std::make_unique<DiskFileFind>(std::move(read.folder), std::string(), &disk, readAhead);
}

DiskReadOptions DiskFolderSource::ReadOptions() const {
    DiskReadOptions options;
    options.onlyDevice = m_options.oneFileSystem ? m_rootDevice : 0;
    options.statuses = m_options.statuses;
    return options;
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return TakeStatus(ReadDiskStatus(AT_FDCWD, path.c_str(), true), status);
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
