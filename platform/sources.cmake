# Host services. Each piece has one header here; what all hosts share is
# compiled from here, and each host's own half from posix/ or win32/, of
# which only the folder of the host this build is for is compiled.
target_sources(folvex_core PRIVATE
  platform/Console.cpp
  platform/DesktopFolder.cpp
  platform/DriveSource.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/MountTable.cpp
  platform/NameOrder.cpp
  platform/ProgramFiles.cpp
  platform/StdioFile.cpp
  platform/SystemVersion.cpp
)
if(WIN32)
  target_sources(folvex_core PRIVATE
    platform/win32/Console.cpp
    platform/win32/DesktopFolder.cpp
    platform/win32/FileFind.cpp
    platform/win32/HostFile.cpp
    platform/win32/HostPath.cpp
    platform/win32/ModuleFolder.cpp
    platform/win32/OsFile.cpp
    platform/win32/ProgramFiles.cpp
    platform/win32/SaveObstacle.cpp
    platform/win32/SystemVersion.cpp
    platform/win32/WindowsDriveSource.cpp
    platform/win32/WinText.cpp
  )
  # Drives, desktop folder and system version.
  target_link_libraries(folvex_core PUBLIC shell32 advapi32 user32)
else()
  target_sources(folvex_core PRIVATE
    platform/posix/Console.cpp
    platform/posix/DesktopFolder.cpp
    platform/posix/DiskFolder.cpp
    platform/posix/FileFind.cpp
    platform/posix/FolderReadAhead.cpp
    platform/posix/HostFile.cpp
    platform/posix/HostPath.cpp
    platform/posix/LinuxDriveSource.cpp
    platform/posix/ModuleFolder.cpp
    platform/posix/OsFile.cpp
    platform/posix/ProgramFiles.cpp
    platform/posix/SaveObstacle.cpp
    platform/posix/SystemVersion.cpp
    platform/posix/UserFolders.cpp
  )
endif()
