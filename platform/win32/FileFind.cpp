#include "platform/FileFind.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/WinText.h"
// The API's name macro would rename CFileFind::FindNextFile.
#undef FindNextFile

namespace folvex {

const bool DiskFolderSource::kFollowLinksByDefault = true;

namespace {

// FILETIME counts 100 ns steps from 1601-01-01 UTC.
std::int64_t UnixSeconds(const FILETIME& time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000) - 11644473600;
}

// The kind and permissions of POSIX's st_mode that the attributes tell:
// a folder or a file, writable unless the read-only attribute is set.
std::uint32_t ModeOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kModeFolder | 0755;
    return kModeFile | ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644);
}

// Which folder a path names, whatever link or junction leads there: its
// volume's serial number and its file index.
struct FolderIdentity {
    DWORD volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The folders open on the way down to one folder, that folder first.
struct OpenFolders {
    FolderIdentity identity;
    std::shared_ptr<const OpenFolders> above;
};

bool IdentityOf(const std::string& folder, FolderIdentity& identity) {
    // No access to the contents is asked; the flag lets a folder be opened,
    // and the open follows links and junctions to the folder they name.
    HANDLE handle = ::CreateFileW(LongPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return known;
}

bool IsOpenOnTheWay(const std::shared_ptr<const OpenFolders>& way, const FolderIdentity& folder) {
    for (const OpenFolders* at = way.get(); at != nullptr; at = at->above.get()) {
        if (at->identity == folder) return true;
    }
    return false;
}

// One folder's entries through FindFirstFile, read whole and sorted like the
// POSIX side. Links and junctions carry the directory attribute and are
// entered; one that leads back to a folder open on the way is not.
class WinFileFind final : public CFileFind {
  public:
    WinFileFind(std::string folder, std::shared_ptr<const OpenFolders> way)
        : m_folder(std::move(folder)), m_way(std::move(way)) {}

    const std::shared_ptr<const OpenFolders>& Way() const { return m_way; }

    // False when the folder cannot be searched; `refused` tells whether
    // its access rights were the cause.
    bool Load(bool& refused) {
        refused = false;
        const std::wstring pattern = LongPath(WithSeparator(m_folder) + "*.*");
        if (pattern.empty()) return false;
        WIN32_FIND_DATAW data{};
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            refused = ::GetLastError() == ERROR_ACCESS_DENIED;
            return false;
        }
        do {
            const std::wstring_view name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            FileStatus status;
            status.size =
                (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            status.mtime = UnixSeconds(data.ftLastWriteTime);
            status.ctime = UnixSeconds(data.ftCreationTime);
            status.mode = ModeOf(data.dwFileAttributes);
            m_entries.push_back({WideToUtf8(name),
                                 (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, status});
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
    void SeekTo(std::size_t i) override { m_current = i; }
    bool GetStatusAt(std::size_t i, FileStatus& status) const override {
        status = m_entries[i].status;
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
    std::shared_ptr<const OpenFolders> m_way;
    std::vector<Entry> m_entries;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

// The folder's entries, `way` the folders open above it. A folder whose
// identity cannot be told is searched without that check.
std::unique_ptr<CFileFind> FindBelow(FolderSource& source, const std::string& folder,
                                     const std::shared_ptr<const OpenFolders>& way,
                                     bool& closesLoop) {
    closesLoop = false;
    std::shared_ptr<const OpenFolders> here = way;
    FolderIdentity identity;
    if (IdentityOf(folder, identity)) {
        // A link or junction back to a folder on the way: listed, not
        // entered, as a followed link on POSIX.
        if (IsOpenOnTheWay(way, identity)) {
            closesLoop = true;
            return nullptr;
        }
        here = std::make_shared<const OpenFolders>(OpenFolders{identity, way});
    }
    auto find = std::make_unique<WinFileFind>(folder, std::move(here));
    bool refused = false;
    if (!find->Load(refused)) return refused ? source.NotRead(EACCES, folder) : nullptr;
    return find;
}

}  // namespace

std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    bool closesLoop = false;
    return FindBelow(*this, folder, nullptr, closesLoop);
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    return ReadBelow(parent, true);
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileAside(const CFileFind& parent) {
    return ReadBelow(parent, false);
}

// Every folder is read when it is asked for: no read-ahead to keep in order.
std::unique_ptr<CFileFind> DiskFolderSource::ReadBelow(const CFileFind& parent, bool inWalkOrder) {
    (void)inWalkOrder;
    const auto* disk = dynamic_cast<const WinFileFind*>(&parent);
    bool closesLoop = false;
    std::unique_ptr<CFileFind> find =
        FindBelow(*this, parent.GetFilePath(), disk != nullptr ? disk->Way() : nullptr, closesLoop);
    SetLeadsElsewhere(closesLoop);
    return find;
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    const std::wstring wide = LongPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.mtime = UnixSeconds(data.ftLastWriteTime);
    status.ctime = UnixSeconds(data.ftCreationTime);
    status.mode = ModeOf(data.dwFileAttributes);
    return true;
}

bool CanListFolder(const std::string& folder) {
    // The system would read a NUL as the path's end and judge a shorter one.
    if (folder.find('\0') != std::string::npos) return false;
    const std::wstring wide = LongPath(folder);
    if (wide.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace folvex
