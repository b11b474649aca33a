#pragma once

#include <string>
#include <vector>

#include "job/ListJob.h"
#include "listing/ListRequest.h"

namespace folvex {

// What came of a comparison or a catalog.
struct SnapshotJobResult {
    // same and different: the comparison was written (a catalog is `same`
    // when written); trouble: `message` says what went wrong, `path` (when
    // set) names the file or folder it is about.
    enum Outcome { same, different, trouble };
    Outcome outcome = trouble;
    std::string path;
    std::string message;
    WalkProgress counts;
};

// folvex-list --diff: compares the JSON snapshot at `older` with `newer`,
// another snapshot or a folder, which is walked with the request's rule,
// depth and walk options into a temporary snapshot first. The comparison
// goes to the request's output in the request's kind, with the sizes and
// times it asks for; `all` writes unchanged entries too.
SnapshotJobResult WriteSnapshotDiffJob(const ListRequest& request, const std::string& older,
                                       const std::string& newer, bool all,
                                       const ListJobHooks& hooks = {});

// folvex-list --catalog: one HTML page with every listed folder of every
// snapshot as a root of its own, with the sizes and times the snapshots
// state, to the request's output.
SnapshotJobResult WriteCatalogJob(const ListRequest& request,
                                  const std::vector<std::string>& snapshots,
                                  const ListJobHooks& hooks = {});

}  // namespace folvex
