target_sources(folvex_core PRIVATE
  listing/DefaultListPath.cpp
  listing/ListCharset.cpp
  listing/ListJob.cpp
  listing/MakeListCheck.cpp
  listing/PathCheck.cpp
  listing/TreeWalk.cpp
)
