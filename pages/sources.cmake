# The pages of the main sheet and the dialogs they open.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/pages/CloneDlg.cpp
  ${PROJECT_SOURCE_DIR}/pages/FolderBrowser.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageAbout.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageHelp.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageMake.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageMessageBox.cpp
  ${PROJECT_SOURCE_DIR}/pages/PageSet.cpp
)
