target_sources(folvex_core PRIVATE
  listing/DefaultListPath.cpp
  listing/EntryDetails.cpp
  listing/Gb18030.cpp
  listing/GitIgnore.cpp
  listing/HtmlListWriter.cpp
  listing/JsonListWriter.cpp
  listing/ListJob.cpp
  listing/ListRequest.cpp
  listing/MakeListCheck.cpp
  listing/NameColors.cpp
  listing/NameGlob.cpp
  listing/PathCheck.cpp
  listing/SnapshotFormat.cpp
  listing/TextDetailsWriter.cpp
  listing/TextListWriter.cpp
  listing/TreeWalk.cpp
)
include(res/snapshot_viewer.cmake)

# The GB18030 tables, written at build time from the build host's Python
# codec (also for a cross-build: the generator runs on the build host).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FOLVEX_GB18030_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/listing/make_gb18030_table.py)
set(FOLVEX_GB18030_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/Gb18030Table.cpp)
add_custom_command(
  OUTPUT ${FOLVEX_GB18030_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${FOLVEX_GB18030_GENERATOR} ${FOLVEX_GB18030_TABLE}
  DEPENDS ${FOLVEX_GB18030_GENERATOR}
  COMMENT "Writing the GB18030 tables"
  VERBATIM)
target_sources(folvex_core PRIVATE ${FOLVEX_GB18030_TABLE})
