#include "platform/FileFind.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/FolderReadAhead.h"
#include "platform/win32/WinFindCalls.h"
#include "platform/win32/WinText.h"
// The API's name macro would rename CFileFind::FindNextFile.
#undef FindNextFile

namespace folvex {

const bool DiskFolderSource::kFollowLinksByDefault = true;

const WinFindCalls& HostFindCalls() {
    static const WinFindCalls host{::FindFirstFileExW, ::FindNextFileW};
    return host;
}

WinFindCalls& FolderFindCalls() {
    static WinFindCalls calls = HostFindCalls();
    return calls;
}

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

// The folders on the way down to one folder whose identity could be told,
// that folder first.
struct OpenFolders {
    FolderIdentity identity;
    std::shared_ptr<const OpenFolders> above;
};

bool IsOpenOnTheWay(const OpenFolders* way, const FolderIdentity& folder) {
    for (const OpenFolders* at = way; at != nullptr; at = at->above.get()) {
        if (at->identity == folder) return true;
    }
    return false;
}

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

std::string WithSeparator(std::string path) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    return path;
}

// One folder's entries through FindFirstFileExW, read whole and sorted as
// on POSIX hosts, with what the enumeration tells of each. Never changed
// once read: the thread that read it and the walk share it.
struct WinFolder final : ReadAheadFolder {
    struct Entry {
        std::uint32_t offset;  // into names
        std::uint32_t length;
        bool isDirectory;
        bool isLink;  // a link or junction (a reparse point)
        FileStatus status;
    };

    const WinFolder* Parent() const { return static_cast<const WinFolder*>(parent.get()); }
    std::size_t Count() const override { return entries.size(); }
    std::size_t Bytes() const override {
        return path.capacity() + names.capacity() + entries.capacity() * sizeof(Entry) +
               WalkBytes();
    }
    std::string_view Name(std::size_t i) const {
        return {names.data() + entries[i].offset, entries[i].length};
    }

    // The folder's path as the walk names it: the listed folder's as
    // given, below it the parent's, a separator and the name.
    std::string path;
    // Whether the way down to it passes a link or junction: it is one, or
    // a folder above it is. Only then can it be a folder of the way again,
    // and only then is its identity asked (opening a folder for it costs
    // more than reading the folder, above all under Wine).
    bool belowLink = false;
    // When belowLink: the identities of the folders on the way, its own
    // first.
    std::shared_ptr<const OpenFolders> way;
    std::vector<char> names;
    std::vector<Entry> entries;
};

// Fills a folder's walkOrder, right after it is read, on whichever thread
// read it.
using WinFolderOrder = std::function<void(WinFolder& folder)>;

// The walk's work on a folder right after its order (FolderSource::
// SetFolderWork): fills its piece, on whichever thread read it.
using WinFolderWork = std::function<void(WinFolder& folder)>;

// The walk's order and work, as each folder read applies them.
struct WinFolderHooks {
    std::shared_ptr<const WinFolderOrder> order;
    std::shared_ptr<const WinFolderWork> work;
};

// What reading a folder gave: the folder; or nothing with error 0 when it
// leads back to a folder on the way; or nothing with the errno value of
// the failure (FindError, FindNextError).
struct WinFolderRead {
    std::shared_ptr<const WinFolder> folder;
    int error = 0;
};

// The errno value for a failure of FindFirstFileExW, which the walk meets as
// it meets the same value on POSIX hosts (FolderNotRead). EACCES: the
// folder's access rights, or another program that holds it (named as
// refused, listed with nothing below it). ENOMEM, EMFILE, EIO: the system
// or the disk failed (the list ends there, naming the folder). ENOENT for
// any other code: the folder is gone, holds no entries at all (an empty
// drive root), or cannot be searched for another reason; listed with
// nothing below it, without a word.
int FindError(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_IO_DEVICE:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_DISK_OPERATION_FAILED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_NETNAME_DELETED:
            return EIO;
        default:
            return ENOENT;
    }
}

// The errno value for the way FindNextFileW ended a folder's enumeration:
// 0 at its end, or when the folder went meanwhile (it ends where it ends,
// as on POSIX hosts); else as FindError, but that a code it does not know
// is EIO: the entries read so far are not the whole folder, and listing
// them as if they were would hand out an incomplete list as a whole one.
int FindNextError(DWORD code) {
    switch (code) {
        case ERROR_NO_MORE_FILES:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return 0;
        default: {
            const int error = FindError(code);
            return error == ENOENT ? EIO : error;
        }
    }
}

// Adds the entry the enumeration is at, its name in UTF-8 (empty when it is
// not valid UTF-16, as WideToUtf8 gives it).
void AddEntry(WinFolder& folder, const WIN32_FIND_DATAW& data, std::size_t wideLength) {
    const std::size_t at = folder.names.size();
    // A UTF-16 unit is at most three bytes of UTF-8 (a pair four).
    folder.names.resize(at + 3 * wideLength);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, data.cFileName, static_cast<int>(wideLength),
                                        folder.names.data() + at, static_cast<int>(3 * wideLength),
                                        nullptr, nullptr);
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
    folder.names.resize(at + length);
    FileStatus status;
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.mtime = UnixSeconds(data.ftLastWriteTime);
    status.ctime = UnixSeconds(data.ftCreationTime);
    status.mode = ModeOf(data.dwFileAttributes);
    folder.entries.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length),
                              (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                              (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, status});
}

// The host's name order on keys made once per entry, as on POSIX hosts.
void SortByName(WinFolder& folder) {
    struct Keyed {
        std::uint64_t key;
        std::uint32_t entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(folder.entries.size());
    for (std::size_t i = 0; i < folder.entries.size(); ++i)
        keyed.push_back({FoldedNameKey(folder.Name(i)), static_cast<std::uint32_t>(i)});
    std::sort(keyed.begin(), keyed.end(), [&folder](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return NameOrderLess(folder.Name(a.entry), folder.Name(b.entry));
    });
    std::vector<WinFolder::Entry> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed& k : keyed) sorted.push_back(folder.entries[k.entry]);
    folder.entries.swap(sorted);
}

// The identities of `folder` and the folders above it, asked now: the
// way above the first link or junction on it.
std::shared_ptr<const OpenFolders> WayOf(const WinFolder& folder) {
    std::vector<const WinFolder*> down;
    for (const WinFolder* up = &folder; up != nullptr; up = up->Parent()) down.push_back(up);
    std::shared_ptr<const OpenFolders> way;
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        FolderIdentity identity;
        if (IdentityOf((*it)->path, identity))
            way = std::make_shared<const OpenFolders>(OpenFolders{identity, std::move(way)});
    }
    return way;
}

// Reads the folder at `path` (entry `index` of `parent`, or the listed
// folder when parent is null). Links and junctions carry the directory
// attribute and are entered; one that leads back to a folder on the way
// is not, nor is a folder below one that does. A folder on a way without
// links is a folder of one tree and cannot be one of the way again. A
// folder whose identity cannot be told is searched without that check. A
// failed enumeration gives no folder, however far it got. Safe to call
// from several threads at once.
WinFolderRead ReadWinFolder(std::string path, const std::shared_ptr<const WinFolder>& parent,
                            std::size_t index, const WinFolderHooks& hooks) {
    auto folder = std::make_shared<WinFolder>();
    if (parent && (parent->belowLink || parent->entries[index].isLink)) {
        folder->belowLink = true;
        std::shared_ptr<const OpenFolders> above = parent->belowLink ? parent->way : WayOf(*parent);
        FolderIdentity identity;
        if (IdentityOf(path, identity)) {
            // Listed, not entered, as a followed link on POSIX.
            if (IsOpenOnTheWay(above.get(), identity)) return {};
            folder->way =
                std::make_shared<const OpenFolders>(OpenFolders{identity, std::move(above)});
        } else {
            folder->way = std::move(above);
        }
    }
    const std::wstring pattern = LongPath(WithSeparator(path) + "*.*");
    if (pattern.empty()) return {nullptr, ENOENT};
    const WinFindCalls& calls = FolderFindCalls();
    WIN32_FIND_DATAW data{};
    HANDLE find = calls.findFirst(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return {nullptr, FindError(::GetLastError())};
    // Closed however the read ends, also when an allocation fails.
    struct FindCloser {
        void operator()(void* handle) const { ::FindClose(handle); }
    };
    const std::unique_ptr<void, FindCloser> closer(find);
    do {
        const std::size_t length = std::wcslen(data.cFileName);
        const std::wstring_view name(data.cFileName, length);
        if (name == L"." || name == L"..") continue;
        AddEntry(*folder, data, length);
    } while (calls.findNext(find, &data));
    if (const int error = FindNextError(::GetLastError())) return {nullptr, error};
    SortByName(*folder);
    folder->path = std::move(path);
    if (parent) {
        folder->parent = parent;
        folder->index = static_cast<std::uint32_t>(index);
        folder->depth = parent->depth + 1;
    }
    if (hooks.order) (*hooks.order)(*folder);
    if (hooks.work) (*hooks.work)(*folder);
    return {std::move(folder), 0};
}

class WinFileFind final : public CFileFind {
  public:
    // All enumerations of one walk share its read-ahead, which ends with
    // the last of them, and its order of entries and work on them.
    WinFileFind(std::shared_ptr<const WinFolder> folder, std::shared_ptr<FolderReadAhead> readAhead,
                WinFolderHooks hooks)
        : m_folder(std::move(folder)),
          m_readAhead(std::move(readAhead)),
          m_hooks(std::move(hooks)) {}
    ~WinFileFind() override {
        if (m_readAhead && m_folder) m_readAhead->Retire(std::move(m_folder));
    }
    WinFileFind(const WinFileFind&) = delete;
    WinFileFind& operator=(const WinFileFind&) = delete;

    bool FindNextFile() override {
        ++m_current;
        return m_current + 1 < m_folder->entries.size();
    }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return m_folder->entries[m_current].isDirectory; }
    std::string_view GetFileName() const override { return m_folder->Name(m_current); }
    std::size_t GetCount() const override { return m_folder->entries.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override { return m_folder->Name(i); }
    bool IsDirectoryAt(std::size_t i) const override { return m_folder->entries[i].isDirectory; }
    std::string GetFilePath() const override {
        std::string path = WithSeparator(m_folder->path);
        path += GetFileName();
        return path;
    }
    // The enumeration already told: no further query.
    bool GetStatus(FileStatus& status) const override {
        status = m_folder->entries[m_current].status;
        return true;
    }
    void SeekTo(std::size_t i) override { m_current = i; }
    bool GetStatusAt(std::size_t i, FileStatus& status) const override {
        status = m_folder->entries[i].status;
        return true;
    }
    const std::uint32_t* WalkOrder() const override {
        return m_folder->walkOrder.empty() ? nullptr : m_folder->walkOrder.data();
    }
    const FolderPiece* Piece() const override { return m_folder->piece.get(); }

    const std::shared_ptr<const WinFolder>& Folder() const { return m_folder; }
    std::size_t Current() const { return m_current; }
    const std::shared_ptr<FolderReadAhead>& ReadAhead() const { return m_readAhead; }
    const WinFolderHooks& Hooks() const { return m_hooks; }

  private:
    std::shared_ptr<const WinFolder> m_folder;
    std::shared_ptr<FolderReadAhead> m_readAhead;
    WinFolderHooks m_hooks;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

// The walk's order as each read folder's walkOrder, so that the read-ahead
// reads folders in the order the walk enters them.
std::shared_ptr<const WinFolderOrder> FolderOrderOf(const FolderSource::WalkOrder& walkOrder) {
    if (!walkOrder) return nullptr;
    return std::make_shared<const WinFolderOrder>([walkOrder](WinFolder& folder) {
        // A view of the folder that does not own it: the walk's order asks
        // for names, kinds and statuses only.
        const std::shared_ptr<const WinFolder> view(std::shared_ptr<const WinFolder>(), &folder);
        const WinFileFind find(view, nullptr, {});
        std::vector<std::size_t> order(folder.entries.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        walkOrder(find, order);
        folder.TakeWalkOrder(order);
    });
}

// The walk's work as each read folder's piece. A folder whose parent has no
// piece (its work failed) gets none either: the walk makes both.
std::shared_ptr<const WinFolderWork> FolderWorkOf(const FolderSource::FolderWork& folderWork) {
    if (!folderWork) return nullptr;
    return std::make_shared<const WinFolderWork>([folderWork](WinFolder& folder) {
        if (folder.parent && !folder.parent->piece) return;
        const std::shared_ptr<const WinFolder> view(std::shared_ptr<const WinFolder>(), &folder);
        const WinFileFind find(view, nullptr, {});
        const WinFolder* parent = folder.Parent();
        folder.piece =
            folderWork(find, parent != nullptr ? parent->piece.get() : nullptr, folder.index,
                       parent != nullptr ? parent->Name(folder.index) : std::string_view());
    });
}

}  // namespace

std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    WinFolderHooks hooks{FolderOrderOf(m_walkOrder), FolderWorkOf(m_folderWork)};
    WinFolderRead read = ReadWinFolder(folder, nullptr, 0, hooks);
    if (!read.folder) return read.error != 0 ? NotRead(read.error, folder) : nullptr;
    std::shared_ptr<FolderReadAhead> readAhead;
    if (m_options.threads > 1) {
        auto wanted = [filter = m_walkFilter](const ReadAheadFolder& above, std::size_t i) {
            const auto& parent = static_cast<const WinFolder&>(above);
            if (!parent.entries[i].isDirectory) return false;
            return !filter || filter(parent.Name(i), parent.depth);
        };
        auto reader = [hooks](const std::shared_ptr<const ReadAheadFolder>& above, std::size_t i) {
            auto parent = std::static_pointer_cast<const WinFolder>(above);
            std::string path = WithSeparator(parent->path);
            path += parent->Name(i);
            WinFolderRead below = ReadWinFolder(std::move(path), parent, i, hooks);
            return ReadAheadRead{std::move(below.folder), below.error};
        };
        const FolderReadAhead::Limits limits{m_options.aheadFolders, m_options.aheadBytes};
        try {
            readAhead =
                std::make_shared<FolderReadAhead>(m_options.threads, limits, std::move(wanted),
                                                  std::move(reader), m_options.statuses);
            readAhead->Add(read.folder);
        } catch (const std::bad_alloc&) {
            readAhead.reset();  // the walk reads every folder itself
        }
    }
    return std::make_unique<WinFileFind>(std::move(read.folder), std::move(readAhead),
                                         std::move(hooks));
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    return ReadBelow(parent, true);
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileAside(const CFileFind& parent) {
    return ReadBelow(parent, false);
}

std::unique_ptr<CFileFind> DiskFolderSource::ReadBelow(const CFileFind& parent, bool inWalkOrder) {
    const auto& disk = static_cast<const WinFileFind&>(parent);
    SetLeadsElsewhere(false);
    const std::shared_ptr<FolderReadAhead>& readAhead = disk.ReadAhead();
    FolderReadAhead::Taken ahead;
    if (readAhead && inWalkOrder) ahead = readAhead->Take(disk.Folder(), disk.Current());
    const bool readHere = !ahead.read;
    // A read that failed ahead is not given: it is made again here, so that
    // the failure is met where a walk without read-ahead meets it.
    WinFolderRead read =
        readHere ? ReadWinFolder(disk.GetFilePath(), disk.Folder(), disk.Current(), disk.Hooks())
                 : WinFolderRead{
                       std::static_pointer_cast<const WinFolder>(std::move(ahead.read->folder)),
                       ahead.read->error};
    if (!read.folder && readAhead && (read.error == EMFILE || read.error == ENOMEM)) {
        // What the folders read ahead hold may be what is missing: give it
        // back and go on as a walk without read-ahead, which then fails
        // where such a walk fails, or not at all.
        readAhead->Stop(disk.Folder().get());
        read = ReadWinFolder(disk.GetFilePath(), disk.Folder(), disk.Current(), disk.Hooks());
    }
    if (!read.folder) {
        if (read.error != 0) return NotRead(read.error, disk.GetFilePath());
        SetLeadsElsewhere(true);
        return nullptr;
    }
    if (readHere && ahead.add) readAhead->Add(read.folder);
    return std::make_unique<WinFileFind>(std::move(read.folder), readAhead, disk.Hooks());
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
