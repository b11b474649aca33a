#pragma once

#include "listing/ListOutput.h"
#include "support/TreeGen.h"

namespace folvex::test {

// Reports `root` to `output` as a walk of the folder "/demo/" + root.name
// does, with the job's header of the list format's worked example (title
// "Folvex1.0 beta3", rule "All Dirs and Files", 5 March 2003 09:07).
// levels > 0 limits the walk to that many levels.
void ReportSnapshot(const Node& root, ListOutput& output, int levels);

}  // namespace folvex::test
