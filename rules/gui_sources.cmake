# The Rules page and the clone dialog: window code, built into folvex_gui.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/rules/CloneDlg.cpp
  ${PROJECT_SOURCE_DIR}/rules/PageSet.cpp
)
