#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// The version of the catalog's tables that this program writes (see
// docs/catalog.md). A catalog of a lower version is upgraded when it is
// opened to be changed; one of a higher version is left alone.
inline constexpr int kCatalogSchemaVersion = 3;

// One catalogued drive: a folder as it was added, and what the host told
// of its file system at the last scan.
struct DriveRecord {
    std::int64_t id = 0;
    std::string label;
    std::string root;        // the added folder's absolute path at the last scan
    std::string mountPoint;  // the root of its file system then
    std::string serial;      // UUID or volume serial; empty when the host did not tell
    std::string fileSystem;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> free;
    std::int64_t scanned = 0;    // seconds since 1970-01-01 UTC
    std::int64_t rootEntry = 0;  // the entry of the added folder itself
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::string walk;  // the walk options of the scan (CatalogWalkOptions' text)
};

// One entry. Names are the host's bytes, whatever they are; `key` is the
// name as searches compare it (NameKey).
struct EntryRecord {
    std::int64_t id = 0;
    std::int64_t drive = 0;
    std::int64_t parent = 0;  // 0 for a drive's own folder
    std::string name;
    bool folder = false;
    bool entered = false;  // a folder the walk went into
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> mtime;
    // A folder's path below the drive's folder ("" for that folder itself),
    // host separators; empty for files.
    std::string path;
};

// What a search asks of the store; every member narrows it.
struct StoreQuery {
    std::string key;  // NameKey text the entry's key contains; empty: any
    std::optional<std::uint64_t> minSize;
    std::optional<std::uint64_t> maxSize;
    std::optional<std::int64_t> newer;    // modified at or after
    std::optional<std::int64_t> older;    // modified before
    std::vector<std::string> extensions;  // NameKey texts
    std::optional<bool> folders;          // true: folders only, false: files only
    std::vector<std::int64_t> drives;
};

// One entry a search found: the entry, and its folder's path below the
// drive's folder.
struct SearchHit {
    EntryRecord entry;
    std::string folderPath;
};

// A file that shares its size and key with files on another drive; rows of
// one group come together, groups ordered by size, largest first.
struct DupeRow {
    std::uint64_t size = 0;
    std::string key;
    SearchHit file;
};

// What goes wrong in a store: `what()` says it in words for the user,
// naming the catalog. A store throws nothing else.
class CatalogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The storage of a catalog: one implementation per database engine, the
// same tables and the same answers. Writes happen between BeginWrite and
// Commit only, as one transaction; a store destroyed without Commit leaves
// the catalog as it was.
class CatalogStore {
  public:
    virtual ~CatalogStore() = default;

    // The catalog as messages name it (a file path, a server and database).
    virtual std::string Name() const = 0;

    virtual void BeginWrite() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::vector<DriveRecord> Drives() = 0;
    virtual std::int64_t InsertDrive(const DriveRecord& drive) = 0;
    virtual void UpdateDrive(const DriveRecord& drive) = 0;
    // The drive and all its entries.
    virtual void DeleteDrive(std::int64_t drive) = 0;

    // Adds an entry; its id is returned (the record's own is not used).
    virtual std::int64_t InsertEntry(const EntryRecord& entry) = 0;
    // The entry and everything below it.
    virtual void DeleteSubtree(std::int64_t entry) = 0;
    virtual void UpdateStatus(std::int64_t entry, std::optional<std::uint64_t> size,
                              std::optional<std::int64_t> mtime) = 0;
    virtual std::optional<EntryRecord> Entry(std::int64_t entry) = 0;
    // The entries of a folder, in no particular order.
    virtual void Children(std::int64_t parent, std::vector<EntryRecord>& children) = 0;
    // Every entry below a folder, all levels, in no particular order: one
    // request for a whole drive's tree.
    virtual void Subtree(std::int64_t folder, std::vector<EntryRecord>& entries) = 0;

    // Entries that match `query`, in no particular order, handed to `take`
    // until it returns false.
    virtual void Search(const StoreQuery& query,
                        const std::function<bool(const SearchHit&)>& take) = 0;
    // Files of the same size and key on more than one drive (sizes above 0).
    virtual void Dupes(const std::function<bool(const DupeRow&)>& take) = 0;
    // Bytes the catalog takes on disk, where the engine tells.
    virtual std::optional<std::uint64_t> BytesUsed() = 0;
};

}  // namespace folvex
