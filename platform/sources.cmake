target_sources(folvex_core PRIVATE
  platform/Archive.cpp
  platform/Console.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/ModuleFolder.cpp
  platform/Object.cpp
  platform/StdioFile.cpp
  platform/WholeFile.cpp
)
