target_sources(folvex_core PRIVATE
  listing/DefaultListPath.cpp
  listing/ListJob.cpp
  listing/MakeListCheck.cpp
  listing/NameGlob.cpp
  listing/PathCheck.cpp
  listing/TextListWriter.cpp
  listing/TreeWalk.cpp
)
