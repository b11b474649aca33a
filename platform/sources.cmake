target_sources(folvex_core PRIVATE
  platform/Archive.cpp
  platform/Console.cpp
  platform/DriveSource.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/LinuxDriveSource.cpp
  platform/ModuleFolder.cpp
  platform/MountTable.cpp
  platform/Object.cpp
  platform/StdioFile.cpp
  platform/WholeFile.cpp
  platform/WindowsDriveSource.cpp
)
