# Host services. The shared headers and code are here; each host's half
# lives in posix/ or win32/, and only the folder of the host this build is
# for is compiled.
target_sources(folvex_core PRIVATE
  platform/Console.cpp
  platform/DesktopFolder.cpp
  platform/DriveSource.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/ModuleFolder.cpp
  platform/MountTable.cpp
  platform/OsFile.cpp
  platform/ProgramFiles.cpp
  platform/StdioFile.cpp
  platform/SystemVersion.cpp
)
if(WIN32)
  target_sources(folvex_core PRIVATE
    platform/win32/WindowsDriveSource.cpp
    platform/win32/WinText.cpp
  )
  # Drives, desktop folder and system version.
  target_link_libraries(folvex_core PUBLIC shell32 advapi32 user32)
else()
  target_sources(folvex_core PRIVATE
    platform/posix/DiskFolder.cpp
    platform/posix/FolderReadAhead.cpp
    platform/posix/LinuxDriveSource.cpp
    platform/posix/UserFolders.cpp
  )
endif()
