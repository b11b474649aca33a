#include "platform/FileFind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <numeric>
#include <optional>

#include "platform/FolderReadAhead.h"
#include "platform/posix/DiskFolder.h"

namespace folvex {

const bool DiskFolderSource::kFollowLinksByDefault = false;

namespace {

bool TakeStatus(const DiskFolder::Status& read, FileStatus& status) {
    status.osError = read.known ? 0 : read.error;
    if (!read.known) return false;
    status.size = read.size;
    status.mtime = read.mtime;
    status.ctime = read.ctime;
    status.mode = read.mode;
    status.uid = read.uid;
    status.gid = read.gid;
    status.inode = read.inode;
    status.device = read.device;
    return true;
}

// The walk's order and work, as each folder read applies them.
struct FolderHooks {
    std::shared_ptr<const DiskFolderOrder> order;
    std::shared_ptr<const DiskFolderWork> work;
    int keptOpenDepth = 0;  // KeptOpenDepth() when the walk began
};

// What each folder read of a walk with these options does besides reading
// the names; `rootDevice` is the listed folder's device + 1.

DiskReadOptions ReadOptionsOf(const DiskFolderSource::Options& options, std::uint64_t rootDevice,
                              const FolderHooks& hooks) {
    DiskReadOptions read;
    read.onlyDevice = options.oneFileSystem ? rootDevice : 0;
    read.statuses = options.statuses;
    read.order = hooks.order;
    read.work = hooks.work;
    read.keptOpenDepth = hooks.keptOpenDepth;
    return read;
}

class DiskFileFind final : public CFileFind {
  public:
    // The root enumeration keeps its folder's path; the others ask their
    // parent, whose current entry is their folder while they exist. All of
    // one walk share its read-ahead, which ends with the last of them, and
    // its order of entries and work on them.
    DiskFileFind(std::shared_ptr<const DiskFolder> folder, std::string rootFolder,
                 const DiskFileFind* parent, std::shared_ptr<FolderReadAhead> readAhead,
                 FolderHooks hooks)
        : m_folder(std::move(folder)),
          m_rootFolder(std::move(rootFolder)),
          m_parent(parent),
          m_readAhead(std::move(readAhead)),
          m_hooks(std::move(hooks)) {}
    ~DiskFileFind() override {
        if (m_readAhead && m_folder) m_readAhead->Retire(std::move(m_folder));
    }
    DiskFileFind(const DiskFileFind&) = delete;
    DiskFileFind& operator=(const DiskFileFind&) = delete;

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
    const FolderHooks& Hooks() const { return m_hooks; }

    bool GetStatus(FileStatus& status) const override { return GetStatusAt(m_current, status); }
    void SeekTo(std::size_t i) override { m_current = i; }
    // The names lie in the folder's bytes in the order the host gave them.
    std::size_t ReadPositionAt(std::size_t i) const override { return m_folder->entries[i].offset; }
    bool GetStatusAt(std::size_t i, FileStatus& status) const override {
        if (!m_folder->statuses.empty()) return TakeStatus(m_folder->statuses[i], status);
        return TakeStatus(ReadEntryStatus(*m_folder, i), status);
    }
    const std::uint32_t* WalkOrder() const override {
        return m_folder->walkOrder.empty() ? nullptr : m_folder->walkOrder.data();
    }
    const FolderPiece* Piece() const override { return m_folder->piece.get(); }

  private:
    std::shared_ptr<const DiskFolder> m_folder;
    std::string m_rootFolder;
    const DiskFileFind* m_parent;
    std::shared_ptr<FolderReadAhead> m_readAhead;
    FolderHooks m_hooks;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

// The walk's order as each read folder's walkOrder and walkRank, so that
// the read-ahead reads folders in the order the walk enters them.
std::shared_ptr<const DiskFolderOrder> FolderOrderOf(const FolderSource::WalkOrder& walkOrder) {
    if (!walkOrder) return nullptr;
    return std::make_shared<const DiskFolderOrder>([walkOrder](DiskFolder& folder) {
        // A view of the folder that does not own it: the walk's order asks
        // for names, kinds and statuses only.
        const std::shared_ptr<const DiskFolder> view(std::shared_ptr<const DiskFolder>(), &folder);
        const DiskFileFind find(view, std::string(), nullptr, nullptr, {});
        std::vector<std::size_t> order(folder.entries.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        walkOrder(find, order);
        folder.TakeWalkOrder(order);
    });
}

// The walk's work as each read folder's piece. A folder whose parent has no
// piece (its work failed) gets none either: the walk makes both.
std::shared_ptr<const DiskFolderWork> FolderWorkOf(const FolderSource::FolderWork& folderWork) {
    if (!folderWork) return nullptr;
    return std::make_shared<const DiskFolderWork>([folderWork](DiskFolder& folder) {
        if (folder.parent && !folder.parent->piece) return;
        const std::shared_ptr<const DiskFolder> view(std::shared_ptr<const DiskFolder>(), &folder);
        const DiskFileFind find(view, std::string(), nullptr, nullptr, {});
        const DiskFolder* parent = folder.Parent();
        folder.piece =
            folderWork(find, parent != nullptr ? parent->piece.get() : nullptr, folder.index,
                       parent != nullptr ? parent->Name(folder.index) : std::string_view());
    });
}

}  // namespace

std::unique_ptr<CFileFind> DiskFolderSource::FindFile(const std::string& folder) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return nullptr;
    FolderHooks hooks{FolderOrderOf(m_walkOrder), FolderWorkOf(m_folderWork), KeptOpenDepth()};
    DiskReadOptions rootRead;
    rootRead.statuses = m_options.statuses;
    rootRead.order = hooks.order;
    rootRead.work = hooks.work;
    rootRead.keptOpenDepth = hooks.keptOpenDepth;
    DiskFolderRead read = ReadDiskFolder(folder.c_str(), rootRead);
    if (!read.folder) return read.error != 0 ? NotRead(read.error, folder) : nullptr;
    // The listed folder's device, kept in its encoded form; 0 is a valid
    // device number, so one is added.
    m_rootDevice = static_cast<std::uint64_t>(read.folder->dev) + 1;
    std::shared_ptr<FolderReadAhead> readAhead;
    if (m_options.threads > 1) {
        const bool follow = m_options.followLinks;
        auto wanted = [follow, filter = m_walkFilter](const ReadAheadFolder& above, std::size_t i) {
            const auto& parent = static_cast<const DiskFolder&>(above);
            const DiskFolder::Entry& entry = parent.entries[i];
            if (!entry.isDirectory || (entry.isLink && !follow)) return false;
            return !filter || filter(parent.Name(i), parent.depth);
        };
        const FolderReadAhead::Limits limits{m_options.aheadFolders, m_options.aheadBytes};
        auto reader = [options = ReadOptionsOf(m_options, m_rootDevice, hooks)](
                          const std::shared_ptr<const ReadAheadFolder>& parent, std::size_t i) {
            DiskFolderRead below =
                ReadDiskFolder(std::static_pointer_cast<const DiskFolder>(parent), i, options);
            return ReadAheadRead{std::move(below.folder), below.error};
        };
        try {
            readAhead =
                std::make_shared<FolderReadAhead>(m_options.threads, limits, std::move(wanted),
                                                  std::move(reader), m_options.statuses);
            readAhead->Add(read.folder);
        } catch (const std::bad_alloc&) {
            readAhead.reset();  // the walk reads every folder itself
        }
    }
    return std::make_unique<DiskFileFind>(std::move(read.folder), folder, nullptr,
                                          std::move(readAhead), std::move(hooks));
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileBelow(const CFileFind& parent) {
    return ReadBelow(parent, true);
}

std::unique_ptr<CFileFind> DiskFolderSource::FindFileAside(const CFileFind& parent) {
    return ReadBelow(parent, false);
}

std::unique_ptr<CFileFind> DiskFolderSource::ReadBelow(const CFileFind& parent, bool inWalkOrder) {
    const auto& disk = static_cast<const DiskFileFind&>(parent);
    SetLeadsElsewhere(false);
    if (disk.IsLink() && !m_options.followLinks) return nullptr;
    const std::shared_ptr<FolderReadAhead>& readAhead = disk.ReadAhead();
    FolderReadAhead::Taken ahead;
    if (readAhead && inWalkOrder) ahead = readAhead->Take(disk.Folder(), disk.Current());
    const bool readHere = !ahead.read;
    // Only for a folder read here: most come read ahead.
    const auto readHereNow = [&] {
        return ReadDiskFolder(disk.Folder(), disk.Current(),
                              ReadOptionsOf(m_options, m_rootDevice, disk.Hooks()));
    };
    DiskFolderRead read =
        readHere ? readHereNow()
                 : DiskFolderRead{
                       std::static_pointer_cast<const DiskFolder>(std::move(ahead.read->folder)),
                       ahead.read->error};
    if (!read.folder && readAhead &&
        (read.error == EMFILE || read.error == ENFILE || read.error == ENOMEM)) {
        // What the folders read ahead hold may be what is missing: give it
        // back and go on as a walk without read-ahead, which then fails
        // where such a walk fails, or not at all.
        readAhead->Stop(disk.Folder().get());
        read = readHereNow();
    }
    if (!read.folder) {
        if (read.error != 0) return NotRead(read.error, disk.GetFilePath());
        SetLeadsElsewhere(true);
        return nullptr;
    }
    if (readHere && ahead.add) readAhead->Add(read.folder);
    return std::make_unique<DiskFileFind>(std::move(read.folder), std::string(), &disk, readAhead,
                                          disk.Hooks());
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

}  // namespace folvex
