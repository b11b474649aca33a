#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace folvex {

// One folder's entries, in the order the host delivers them, without "."
// and "..". FindNextFile makes the next entry the current one and tells
// whether a further entry follows it, so a caller knows an entry is the
// last one before it handles it.
class CFileFind {
  public:
    virtual ~CFileFind() = default;
    virtual bool FindNextFile() = 0;
    virtual bool IsDots() const = 0;
    virtual bool IsDirectory() const = 0;
    virtual std::string_view GetFileName() const = 0;
    // The folder's path, a separator unless it already ends with one, the name.
    virtual std::string GetFilePath() const = 0;
};

// Starts enumerations. Each returns nullptr when nothing can be found: the
// folder is missing, cannot be read, is empty, or would close a loop.
class FolderSource {
  public:
    virtual ~FolderSource() = default;
    virtual std::unique_ptr<CFileFind> FindFile(const std::string& folder) = 0;
    // The entries of `parent`'s current entry, which is a folder.
    virtual std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) = 0;
};

// The host's file system. Entries of a folder come sorted by name, ASCII
// letters compared without case and ties broken byte by byte. A link to a
// folder is a folder; one that leads back to a folder on the current path is
// not entered. Broken links are files.
class DiskFolderSource : public FolderSource {
  public:
    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override;
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override;
};

// Whether the path names a folder that can be opened for listing.
bool CanListFolder(const std::string& folder);

// Host order of names within a folder (see DiskFolderSource).
bool NameOrderLess(std::string_view a, std::string_view b);

}  // namespace folvex
