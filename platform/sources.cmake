target_sources(folvex_core PRIVATE
  platform/Console.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/ModuleFolder.cpp
  platform/StdioFile.cpp
)
