/*
 * Drives an output through one complete walk of a tree held in memory, with Begin, ListFolder and
 * End in that order, under a header whose date is fixed rather than read from the clock.
 */
#include "support/SnapshotWalk.h"

#include <string>

#include "walk/TreeWalk.h"

namespace folvex::test {

void ReportSnapshot(const Node& root, ListOutput& output, int levels) {
    const std::string path = "/demo/" + root.name;
    ListRoot header;
    header.path = path;
    header.fullPath = path;
    header.name = root.name;
    header.title = "Folvex1.0 beta3";
    header.ruleName = "All Dirs and Files";
    if (levels > 0) header.levels = levels;
    // A tm counts years from 1900 and months from 0.
    header.created.tm_year = 103;
    header.created.tm_mon = 2;
    header.created.tm_mday = 5;
    header.created.tm_hour = 9;
    header.created.tm_min = 7;
    FakeFolderSource source(path, root);
    WalkContext context;
    context.source = &source;
    output.Begin(header);
    ListFolder(AllEntriesRule{}, header.levels, output, path, context);
    output.End(context.progress);
}

}  // namespace folvex::test
