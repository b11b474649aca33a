#pragma once

#include "listing/ListOutput.h"
#include "support/TreeGen.h"

namespace folvex::test {

// Walks `root` as the folder "/demo/" + root.name into `output`, with the
// job's header of the list format's worked example (title
// "Folvex1.0 beta3", rule "All Dirs and Files", 5 March 2003 09:07).
// levels > 0 limits the walk to that many levels.
void ReportSnapshot(const Node& root, ListOutput& output, int levels);

}  // namespace folvex::test
