# The walk of a folder tree: the walk itself, the names it skips (rules,
# globs, ignore files), the list of paths it may take instead of a folder,
# and the comments of info files.
target_sources(folvex_core PRIVATE
  walk/FromFileSource.cpp
  walk/GitIgnore.cpp
  walk/InfoFiles.cpp
  walk/NameGlob.cpp
  walk/TextFileRead.cpp
  walk/TreeWalk.cpp
)
