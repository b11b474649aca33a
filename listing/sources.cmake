target_sources(folvex_core PRIVATE
  listing/ListCharset.cpp
  listing/ListJob.cpp
  listing/TreeWalk.cpp
)
