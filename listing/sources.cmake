# The request of a listing, its entry records and the output they go to, the
# list's charset and the fields' text forms.
target_sources(folvex_core PRIVATE
  listing/ListRequest.cpp
  listing/SnapshotFormat.cpp
)
