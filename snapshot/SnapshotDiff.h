#pragma once

#include <functional>
#include <memory>
#include <string>

#include "listing/ListOutput.h"
#include "snapshot/SnapshotReader.h"
#include "writers/EntryDetails.h"

namespace folvex {

// How two snapshots compare.
struct SnapshotDiffResult {
    enum Outcome { same, different, trouble };
    Outcome outcome = trouble;
    std::string error;  // trouble: what went wrong
    // trouble: a side is not in the walk's order (see SortedSnapshot);
    // nothing was written.
    bool outOfOrder = false;
    WalkProgress counts;  // the entries written
};

struct SnapshotDiffOptions {
    // Unchanged entries are written too, not only the folders on the way to
    // a change.
    bool all = false;
    // What the header names (title, rule, the job's date); the folder, root
    // line and the older side come from the snapshots.
    std::string title;
    std::string ruleName;
    std::tm created{};
    // The folder of the spool, for a failure's message.
    std::string spoolFolder;
    // The file names of the two snapshots, as the header names each side;
    // empty for a folder walked for the comparison.
    std::string olderFile;
    std::string newerFile;
};

// Builds the writer of the comparison; its sizes and times come from
// `status`, which tells those of the entry being written.
using DiffWriterFactory = std::function<std::unique_ptr<ListOutput>(EntryStatusSource& status)>;

// Compares two snapshots of one folder each and writes what differs
// as a tree: entries only in `older` as removed, only in `newer` as added,
// in both with another size or time as changed (a folder only by its time,
// and only where both snapshots state one before its contents; a size or
// time missing on either side does not count). An entry that is a folder on
// one side and a file on the other is removed and added. The unchanged
// folders on the way to a change are written as unchanged; other unchanged
// entries only with `all`. A snapshot of more than one folder is trouble,
// before anything is written.
//
// Both snapshots must list each folder's entries in the walk's order (the
// host's name order, NameOrderLess): the comparison is a merge of the two
// streams, and memory stays bounded by the depth of the trees. A snapshot in
// another order (written with a sort option) is trouble with outOfOrder set,
// before anything is written: the caller may compare again with both sides
// put in order by SortedSnapshot.
//
// The header names both sides with their dates, as their snapshots state
// them, and their total sizes: the --du sum of the listed folder where a
// snapshot states one, else the sum of the sizes in bytes that its folder
// and entries state (the same figure), partial when some entry states none.
//
// The tree is first written to `spool` (a file open for reading and
// writing, empty), where each entry learns whether a sibling follows it,
// then read back into the writer.
SnapshotDiffResult WriteSnapshotDiff(SnapshotItems& older, SnapshotItems& newer, std::FILE* spool,
                                     const SnapshotDiffOptions& options,
                                     const DiffWriterFactory& makeWriter);

}  // namespace folvex
