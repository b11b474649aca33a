# The snapshot viewer page, kept as a readable file and built into the core.
set(FOLVEX_VIEWER_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/res/SnapshotViewer.html)
set(FOLVEX_VIEWER_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/SnapshotViewerPage.cpp)
add_custom_command(
  OUTPUT ${FOLVEX_VIEWER_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${FOLVEX_VIEWER_SOURCE} -DOUTPUT=${FOLVEX_VIEWER_CPP}
          -DSYMBOL=SnapshotViewerPage -P ${CMAKE_CURRENT_SOURCE_DIR}/res/EmbedFile.cmake
  DEPENDS ${FOLVEX_VIEWER_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/res/EmbedFile.cmake
  COMMENT "Building in the snapshot viewer page"
  VERBATIM)
target_sources(folvex_core PRIVATE ${FOLVEX_VIEWER_CPP})
