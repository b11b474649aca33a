# The application object and the main sheet.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/app/MainApp.cpp
  ${PROJECT_SOURCE_DIR}/app/MyPropertySheet.cpp
)
