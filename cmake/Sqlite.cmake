# SQLite for a build that cannot use the build host's libsqlite3 (the
# Windows cross build): the same version as Debian's libsqlite3-dev, from
# Debian's source package (cmake/fetch_sqlite.sh), compiled as a static
# library of this build. The amalgamation and its object stay in the build
# folder: they are made once per build folder.

enable_language(C)
execute_process(COMMAND dpkg-query -W -f=\${Version} libsqlite3-dev
  OUTPUT_VARIABLE FOLVEX_SQLITE_HOST_VERSION ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT FOLVEX_SQLITE_HOST_VERSION)
  set(FOLVEX_SQLITE_HOST_VERSION "3.40.1-2+deb12u2")
endif()
set(FOLVEX_SQLITE_DEB_VERSION "${FOLVEX_SQLITE_HOST_VERSION}" CACHE STRING
  "Version of Debian's source package sqlite3 that the cross build compiles")

set(FOLVEX_SQLITE_DIR "${CMAKE_BINARY_DIR}/sqlite-${FOLVEX_SQLITE_DEB_VERSION}")
add_custom_command(
  OUTPUT "${FOLVEX_SQLITE_DIR}/sqlite3.c" "${FOLVEX_SQLITE_DIR}/sqlite3.h"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${FOLVEX_SQLITE_DIR}"
  COMMAND sh "${PROJECT_SOURCE_DIR}/cmake/fetch_sqlite.sh" "${FOLVEX_SQLITE_DIR}"
          "${FOLVEX_SQLITE_DEB_VERSION}"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/fetch_sqlite.sh"
  COMMENT "Fetching and checking Debian's sqlite3 ${FOLVEX_SQLITE_DEB_VERSION}, making its amalgamation"
  VERBATIM)

add_library(folvex_sqlite STATIC "${FOLVEX_SQLITE_DIR}/sqlite3.c" "${FOLVEX_SQLITE_DIR}/sqlite3.h")
# SQLite's own code: optimised in every build type, without this project's
# warnings (it is not ours to change).
set_source_files_properties("${FOLVEX_SQLITE_DIR}/sqlite3.c" PROPERTIES COMPILE_OPTIONS "-O2;-w")
# FTS5: a catalog of schema 1 kept its name index in an FTS5 table, which
# the upgrade to schema 2 drops (and only SQLite with FTS5 can drop it).
target_compile_definitions(folvex_sqlite PRIVATE
  SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION)
target_include_directories(folvex_sqlite SYSTEM PUBLIC "${FOLVEX_SQLITE_DIR}")
