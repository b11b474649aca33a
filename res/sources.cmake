target_sources(folvex_core PRIVATE
  res/StringTable.cpp
)
