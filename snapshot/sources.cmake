# Snapshots read back, compared and gathered into a catalog page.
target_sources(folvex_core PRIVATE
  snapshot/SnapshotDiff.cpp
  snapshot/SnapshotItem.cpp
  snapshot/SnapshotJobs.cpp
  snapshot/SnapshotLines.cpp
  snapshot/SnapshotReader.cpp
)
