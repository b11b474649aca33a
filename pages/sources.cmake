# The pages of the main sheet (the Rules page is in rules/gui_sources.cmake).
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/pages/FolderBrowser.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageAbout.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageHelp.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageMake.cpp
)
