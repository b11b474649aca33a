# Host services. Each piece has one header here; what all hosts share is
# compiled from here, and each host's own half from posix/ or win32/, of
# which only the folder of the host this build is for is compiled.
target_sources(folvex_core PRIVATE
  platform/Console.cpp
  platform/DesktopFolder.cpp
  platform/DriveSource.cpp
  platform/Encoding.cpp
  platform/FileFind.cpp
  platform/FolderReadAhead.cpp
  platform/Gb18030.cpp
  platform/MountTable.cpp
  platform/NameOrder.cpp
  platform/ProgramFiles.cpp
  platform/SettingsText.cpp
  platform/StdioFile.cpp
  platform/SystemVersion.cpp
)
if(WIN32)
  target_sources(folvex_core PRIVATE
    platform/win32/Console.cpp
    platform/win32/DesktopFolder.cpp
    platform/win32/DriveIdentity.cpp
    platform/win32/FileFind.cpp
    platform/win32/HostFile.cpp
    platform/win32/HostNames.cpp
    platform/win32/HostPath.cpp
    platform/win32/ModuleFolder.cpp
    platform/win32/OsFile.cpp
    platform/win32/ProgramFiles.cpp
    platform/win32/ReadAheadHost.cpp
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
    platform/posix/DriveIdentity.cpp
    platform/posix/FileFind.cpp
    platform/posix/HostFile.cpp
    platform/posix/HostNames.cpp
    platform/posix/HostPath.cpp
    platform/posix/LinuxDriveSource.cpp
    platform/posix/ModuleFolder.cpp
    platform/posix/OsFile.cpp
    platform/posix/ProgramFiles.cpp
    platform/posix/ReadAheadHost.cpp
    platform/posix/SaveObstacle.cpp
    platform/posix/SystemVersion.cpp
    platform/posix/UserFolders.cpp
  )
endif()

# The GB18030 tables, written at build time from the build host's Python
# codec (also for a cross-build: the generator runs on the build host).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FOLVEX_GB18030_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/platform/make_gb18030_table.py)
set(FOLVEX_GB18030_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/Gb18030Table.cpp)
add_custom_command(
  OUTPUT ${FOLVEX_GB18030_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${FOLVEX_GB18030_GENERATOR} ${FOLVEX_GB18030_TABLE}
  DEPENDS ${FOLVEX_GB18030_GENERATOR}
  COMMENT "Writing the GB18030 tables"
  VERBATIM)
target_sources(folvex_core PRIVATE ${FOLVEX_GB18030_TABLE})
