#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
};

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
};

// Starts enumerations; an empty folder gives an enumeration of no entries.
// Each returns nullptr when the folder is not to be listed: it is missing,
// cannot be read, or (below a parent) is a link that is not followed,
// would close a loop, or lies on another file system when the walk keeps
// to one.
class FolderSource {
  public:
    virtual ~FolderSource() = default;
    virtual std::unique_ptr<CFileFind> FindFile(const std::string& folder) = 0;
    // The entries of `parent`'s current entry, which is a folder.
    virtual std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) = 0;
};

// The host's file system. Entries of a folder come sorted by name, ASCII
// letters compared without case and ties broken byte by byte. A link to a
// folder is a folder. It is entered when links are followed (the default on
// Windows, where links and junctions carry the directory attribute; asked
// for on Linux, where tree, find and du do not follow them), unless it
// leads back to a folder on the current path. Broken links are files.
class DiskFolderSource : public FolderSource {
  public:
#ifdef _WIN32
    static constexpr bool kFollowLinksByDefault = true;
#else
    static constexpr bool kFollowLinksByDefault = false;
#endif
    struct Options {
        bool followLinks = kFollowLinksByDefault;
        bool oneFileSystem = false;  // do not enter folders on other file systems
    };

    DiskFolderSource();
    explicit DiskFolderSource(const Options& options);
    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override;
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override;

  private:
    Options m_options;
    std::uint64_t m_rootDevice = 0;
};

// The size and modification time of the file or folder at `path`, through
// a link; false when the host cannot tell.
bool GetFileStatus(const std::string& path, FileStatus& status);

// Whether the path names a folder that can be opened for listing.
bool CanListFolder(const std::string& folder);

// Host order of names within a folder (see DiskFolderSource).
bool NameOrderLess(std::string_view a, std::string_view b);

}  // namespace folvex
