#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogStore.h"
#include "listing/ListOutput.h"
#include "listing/ListRequest.h"

namespace folvex {

struct RefusedFolder;

// How a drive is walked: the walk options of folvex-list that decide which
// entries a catalog holds. Kept with the drive, so that an update walks it
// the same way.
struct CatalogWalk {
    std::optional<int> levels;
    WalkOptions walk;

    // "levels 3\nfollow 1\n..." and back; nothing for a text this program
    // did not write.
    std::string Text() const;
    static std::optional<CatalogWalk> FromText(const std::string& text);
};

// What the catalog's long jobs take from the front; every member may be
// empty.
struct CatalogHooks {
    std::function<void(const WalkProgress&)> pump;      // each folder entered
    std::function<void(const RefusedFolder&)> refused;  // each folder not readable
    std::function<std::int64_t()> now;                  // seconds since 1970 UTC
    // Asked as the walk enters each folder: true ends the walk, and the job
    // fails with "the walk was stopped", the catalog as it was.
    std::function<bool()> stopRequested;
};

// What came of a job: `message` says what went wrong when not `ok`, and
// `path` names the file or folder it is about, if any.
struct CatalogResult {
    bool ok = false;
    std::string path;
    std::string message;
    WalkProgress counts;  // entries walked or read
    std::uint64_t unreadable = 0;
    std::uint64_t added = 0;  // update: entries added, removed and changed
    std::uint64_t removed = 0;
    std::uint64_t changed = 0;
    DriveRecord drive;  // add, update: the drive as stored
};

// add: walks `folder` (absolute) and stores it as a new drive, all in one
// transaction. The label is `label`, else the file system's, else the
// folder's name.
CatalogResult AddFolder(CatalogStore& store, const std::string& folder,
                        const std::optional<std::string>& label, const CatalogWalk& walk,
                        const CatalogHooks& hooks = {});

// update: walks the drive again, where its file system is mounted now (found
// by its serial; the stored folder when it has none), and stores what
// changed, in one transaction.
CatalogResult UpdateDrive(CatalogStore& store, const DriveRecord& drive,
                          const CatalogHooks& hooks = {});

// Where the drive's folder is now: its file system found by serial wherever
// it is mounted, the stored path when it has no serial; nothing when its
// file system is not mounted.
std::optional<std::string> DriveRootNow(const DriveRecord& drive);

// import: every listed folder of a JSON snapshot as a drive of its own, in
// one transaction.
CatalogResult ImportSnapshot(CatalogStore& store, const std::string& snapshot);

CatalogResult RemoveDrive(CatalogStore& store, const DriveRecord& drive);

// The drive that `name` names: its number, else its label (which must be
// one drive's). Nothing, with `error` set, otherwise.
std::optional<DriveRecord> FindDrive(const std::vector<DriveRecord>& drives,
                                     const std::string& name, std::string& error);

// A search as the user asks it.
struct CatalogSearch {
    std::string text;   // a substring of the name, without regard to case
    bool glob = false;  // `text` is a shell glob the whole name must match
    std::optional<std::uint64_t> minSize;
    std::optional<std::uint64_t> maxSize;
    std::optional<std::int64_t> newer;
    std::optional<std::int64_t> older;
    std::vector<std::string> extensions;
    std::optional<bool> folders;
    std::vector<std::int64_t> drives;
    std::optional<std::size_t> limit;
    // Asked before each hit is shown: true ends the search there (a window
    // whose user has typed on).
    std::function<bool()> stopRequested;
};

// One hit as it is shown: its drive and its full path there. `drive` points
// into the job's own list: valid while the callback that is handed the hit
// runs.
struct CatalogHit {
    const DriveRecord* drive = nullptr;
    std::string path;
    SearchHit hit;
};

CatalogResult SearchCatalog(CatalogStore& store, const CatalogSearch& search,
                            const std::function<void(const CatalogHit&)>& show);

// dupes: files of the same size and name on more than one drive, one group
// after another. With `compare`, the files that can be read now are
// compared byte by byte and a group keeps only the files equal to another
// file of another drive, then those that cannot be read, marked; a group
// with fewer than two files to read is shown whole.
struct DupeFile {
    CatalogHit file;
    bool online = true;  // compared: whether it could be read
};
CatalogResult FindDupes(
    CatalogStore& store, bool compare,
    const std::function<void(std::uint64_t size, const std::vector<DupeFile>& files)>& show);

// export: the drive's tree, or the hits of a search with the folders on
// their way, through the writer of `request` (its kind, format and output;
// sizes and times as the request's details ask).
CatalogResult ExportDrive(CatalogStore& store, const DriveRecord& drive,
                          const ListRequest& request);
CatalogResult ExportSearch(CatalogStore& store, const CatalogSearch& search,
                           const ListRequest& request);

// A path below a drive's folder joined to it.
std::string JoinCatalogPath(const std::string& root, const std::string& below);

// A time of the catalog (a scan, an entry's change) as its programs show
// it: local, to the minute, "2024-06-15 14:02"; "?" when the host cannot
// tell.
std::string CatalogTimeText(std::int64_t seconds);

}  // namespace folvex
