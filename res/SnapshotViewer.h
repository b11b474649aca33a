#pragma once

#include <string_view>

namespace folvex {

// The HTML snapshot's viewer page (res/SnapshotViewer.html), built in.
std::string_view SnapshotViewerPage();

}  // namespace folvex
