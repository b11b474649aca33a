# Resources of the window: dialog templates, icons, bitmap and cursor.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/res/DialogTemplates.cpp
)
