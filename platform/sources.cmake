target_sources(folvex_core PRIVATE
  platform/Archive.cpp
  platform/Console.cpp
  platform/DesktopFolder.cpp
  platform/DiskFolder.cpp
  platform/DriveSource.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/FolderReadAhead.cpp
  platform/LinuxDriveSource.cpp
  platform/ModuleFolder.cpp
  platform/MountTable.cpp
  platform/OsFile.cpp
  platform/ProgramFiles.cpp
  platform/SaveFailure.cpp
  platform/StdioFile.cpp
  platform/SystemVersion.cpp
  platform/UserFolders.cpp
  platform/WholeFile.cpp
  platform/WindowsDriveSource.cpp
  platform/WinText.cpp
)
# Drives, desktop folder and system version on Windows.
if(WIN32)
  target_link_libraries(folvex_core PUBLIC shell32 advapi32 user32)
endif()
