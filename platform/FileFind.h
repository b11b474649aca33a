#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FolderPiece.h"
#include "platform/NameOrder.h"

namespace folvex {

// One folder's entries, read whole, in the order the host delivers them,
// without "." and "..". FindNextFile makes the next entry the current one
// and tells whether a further entry follows it. The entries can also be
// looked at by index, so a caller can tell which is the last one it will
// list before it handles the first.
// What one query of the host tells of an entry.
struct FileStatus {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // modification time, seconds since 1970-01-01 UTC
    std::int64_t ctime = 0;  // status change time (creation time on Windows)
    // When the status could not be read: the errno value of the query, 0
    // when the host did not tell.
    int osError = 0;
    // The kind and permissions as POSIX's st_mode holds them (kMode... for
    // the kind, the 12 low bits for the permissions), the owner's user and
    // group ids, the inode and the device. Windows has no such facts: there
    // the kind is a folder or a file and the permissions say whether the
    // read-only attribute is set (0755 for a folder, 0644 or 0444 for a
    // file); ids, inode and device are 0.
    std::uint32_t mode = 0;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

// Whether a failed status query means the entry is no longer there (it
// went, or its folder did, since the folder was read) rather than that it
// could not be read.
bool StatusOfVanishedEntry(int osError);

// The kinds of FileStatus::mode, POSIX's values on every host.
constexpr std::uint32_t kModeKind = 0170000;
constexpr std::uint32_t kModeFifo = 0010000;
constexpr std::uint32_t kModeCharDevice = 0020000;
constexpr std::uint32_t kModeFolder = 0040000;
constexpr std::uint32_t kModeBlockDevice = 0060000;
constexpr std::uint32_t kModeFile = 0100000;
constexpr std::uint32_t kModeLink = 0120000;
constexpr std::uint32_t kModeSocket = 0140000;

class CFileFind {
  public:
    virtual ~CFileFind() = default;
    virtual bool FindNextFile() = 0;
    virtual bool IsDots() const = 0;
    virtual bool IsDirectory() const = 0;
    virtual std::string_view GetFileName() const = 0;
    virtual std::size_t GetCount() const = 0;
    virtual std::string_view GetFileNameAt(std::size_t i) const = 0;
    virtual bool IsDirectoryAt(std::size_t i) const = 0;
    // The folder's path, a separator unless it already ends with one, the name.
    virtual std::string GetFilePath() const = 0;
    // The current entry's own size and modification time (a link's, not its
    // target's); false when the host cannot tell or the entry is gone.
    virtual bool GetStatus(FileStatus& status) const {
        (void)status;
        return false;
    }
    // Makes entry i the current one: a walk in another order than the
    // enumeration's visits the entries by index.
    virtual void SeekTo(std::size_t i) = 0;
    // Where entry i came in the host's directory: entries sorted by it are
    // in the order the host delivered them.
    virtual std::size_t ReadPositionAt(std::size_t i) const { return i; }
    // Entry i's status, as GetStatus tells the current one's.
    virtual bool GetStatusAt(std::size_t i, FileStatus& status) const {
        (void)i;
        (void)status;
        return false;
    }
    // Every entry's index in the walk's order (FolderSource::SetWalkOrder),
    // GetCount() of them, when the source put them in it as it read the
    // folder; else null.
    virtual const std::uint32_t* WalkOrder() const { return nullptr; }
    // What the walk's work (FolderSource::SetFolderWork) made of this folder
    // when the source read it; null when the source does no such work.
    virtual const FolderPiece* Piece() const { return nullptr; }
};

// An enumeration of nothing, for an entry whose enumeration has moved on or
// never was (read back from a snapshot): it tells nothing.
class EmptyFileFind final : public CFileFind {
  public:
    bool FindNextFile() override { return false; }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return false; }
    std::string_view GetFileName() const override { return {}; }
    std::size_t GetCount() const override { return 0; }
    std::string_view GetFileNameAt(std::size_t) const override { return {}; }
    bool IsDirectoryAt(std::size_t) const override { return false; }
    std::string GetFilePath() const override { return {}; }
    void SeekTo(std::size_t) override {}
};

// Thrown by a folder source when a folder can be neither opened nor read
// for a reason other than its access rights or its disappearance: too many
// open files, no memory, an I/O error. Going on as if the folder were empty
// would hand out an incomplete list as a whole one.
// A plain record without a virtual table: it is raised when the process may
// have no descriptor left, and the sanitizers' type checks of polymorphic
// objects need descriptors of their own.
struct FolderReadError {
    int m_cause;  // a FileCause
    int m_lOsError;
    std::string m_strFolder;
};

// The file layer's cause for an errno value from opening or reading a
// folder: too many open files, a hardware I/O error, no memory, or generic.
int FolderErrorCause(int osError);

// What a source gives for a folder it could not open or read: nullptr
// (the folder is listed with nothing below it) when access is refused or
// the folder is gone; for any other errno value it throws FolderReadError.
std::unique_ptr<CFileFind> FolderNotRead(int osError, const std::string& folder);

// A folder that could not be read for its access rights: listed, with
// nothing below it.
struct RefusedFolder {
    std::string path;
    int osError = 0;  // an errno value: EACCES or EPERM
};

// Starts enumerations; an empty folder gives an enumeration of no entries.
// Each returns nullptr when the folder is not to be listed: it is missing,
// cannot be read, or (below a parent) is a link that is not followed,
// would close a loop, or lies on another file system when the walk keeps
// to one. A folder that fails otherwise throws FolderReadError.
class FolderSource {
  public:
    virtual ~FolderSource() = default;
    virtual std::unique_ptr<CFileFind> FindFile(const std::string& folder) = 0;
    // The entries of `parent`'s current entry, which is a folder, as the
    // walk enters it: in the walk's order, each folder once.
    virtual std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) = 0;
    // The same, for a look below a folder out of the walk's order (before
    // its line, to know what it holds); the walk may enter the folder later
    // with FindFileBelow. A source that reads ahead in walk order reads
    // these on the caller's thread.
    virtual std::unique_ptr<CFileFind> FindFileAside(const CFileFind& parent) {
        return FindFileBelow(parent);
    }
    // Whether the folder that the last FindFileBelow or FindFileAside did
    // not give is left unread for where it leads (another file system than
    // the listed folder's, or back to a folder on the way), not for what it
    // is (a link not followed, a folder gone or refused).
    bool LeadsElsewhere() const { return m_leadsElsewhere; }
    // The walk's own test of the folders it goes below (by name, and by the
    // depth of the folder's line), given before FindFile so that a source
    // that reads ahead reads only what the walk will ask for. It may be
    // called from other threads while the walk runs.
    virtual void SetWalkFilter(std::function<bool(std::string_view name, int depth)> enters) {
        (void)enters;
    }
    // The order in which the walk visits a folder's entries, when it is not
    // the source's: `order` holds every entry's index, ascending, and is put
    // in the walk's order. Null for the source's order. As the filter, it
    // may be called from other threads while the walk runs.
    using WalkOrder = std::function<void(const CFileFind& folder, std::vector<std::size_t>& order)>;
    virtual void SetWalkOrder(WalkOrder order) { (void)order; }
    // Work on each folder that the walk wants done where the folder is read,
    // after its order: given the folder (by index and walk order only: its
    // paths are not known there) and the piece of the folder it lies in with
    // its entry's index and name there, or null and "" for a listed folder.
    // Its result is the folder's Piece(); a null result, or a parent without
    // a piece, leaves the work to the walk. Called from other threads, as
    // the filter.
    using FolderWork = std::function<std::unique_ptr<const FolderPiece>(
        const CFileFind& folder, const FolderPiece* parent, std::size_t index,
        std::string_view name)>;
    virtual void SetFolderWork(FolderWork work) { (void)work; }

    // What a source gives for a folder it could not open or read
    // (FolderNotRead); one refused for its access rights is also kept for
    // TakeRefused.
    std::unique_ptr<CFileFind> NotRead(int osError, const std::string& folder);
    // The refused folders NotRead kept since the last call, in the order
    // they were met. Called on the walk's thread, as FindFile is.
    std::vector<RefusedFolder> TakeRefused() { return std::exchange(m_refused, {}); }

  protected:
    void SetLeadsElsewhere(bool elsewhere) { m_leadsElsewhere = elsewhere; }

  private:
    std::vector<RefusedFolder> m_refused;
    bool m_leadsElsewhere = false;
};

// The host's file system. Entries of a folder come sorted by name, ASCII
// letters compared without case and ties broken byte by byte. A link to a
// folder is a folder. It is entered when links are followed (the default on
// Windows, where links and junctions carry the directory attribute; asked
// for on Linux, where tree, find and du do not follow them), unless it
// leads back to a folder on the current path. Broken links are files.
class DiskFolderSource : public FolderSource {
  public:
    // True on Windows, false on POSIX hosts.
    static const bool kFollowLinksByDefault;
    struct Options {
        bool followLinks = kFollowLinksByDefault;
        bool oneFileSystem = false;  // do not enter folders on other file systems
        // Threads that read folders ahead of the walk; 1 (or 0): the walk
        // reads each folder itself when it gets there.
        unsigned threads = DefaultReadThreads();
        // What may be read ahead of the folder the walk is in: folders, and
        // bytes of their entries (a larger folder is still read whole).
        std::size_t aheadFolders = 256;
        std::size_t aheadBytes = std::size_t{4} << 20;
        // Each entry's status is read with its folder, on the read-ahead's
        // threads when there are some, for a walk that asks every entry's.
        bool statuses = false;
    };

    DiskFolderSource();
    explicit DiskFolderSource(const Options& options);
    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override;
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override;
    std::unique_ptr<CFileFind> FindFileAside(const CFileFind& parent) override;
    void SetWalkFilter(std::function<bool(std::string_view, int)> enters) override;
    void SetWalkOrder(WalkOrder order) override;
    void SetFolderWork(FolderWork work) override;

    // Four per core, at most 16 (8 where the host does not tell a thread's
    // disk reads: ThreadDiskReadsSoFar).
    static unsigned DefaultReadThreads();

  private:
    std::unique_ptr<CFileFind> ReadBelow(const CFileFind& parent, bool inWalkOrder);

    Options m_options;
    std::uint64_t m_rootDevice = 0;
    std::function<bool(std::string_view, int)> m_walkFilter;
    WalkOrder m_walkOrder;
    FolderWork m_folderWork;
};

// The size and modification time of the file or folder at `path`, through
// a link; false when the host cannot tell.
bool GetFileStatus(const std::string& path, FileStatus& status);

// Whether the path names a folder that can be opened for listing.
bool CanListFolder(const std::string& folder);

}  // namespace folvex
