target_sources(folvex_core PRIVATE
  listing/DefaultListPath.cpp
  listing/EntryDetails.cpp
  listing/HtmlListWriter.cpp
  listing/JsonListWriter.cpp
  listing/ListJob.cpp
  listing/MakeListCheck.cpp
  listing/MakePageModel.cpp
  listing/NameGlob.cpp
  listing/PathCheck.cpp
  listing/SnapshotFormat.cpp
  listing/TextDetailsWriter.cpp
  listing/TextListWriter.cpp
  listing/TreeWalk.cpp
)
include(res/snapshot_viewer.cmake)
