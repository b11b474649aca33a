# The custom controls the pages embed.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/controls/AnimatedIcon.cpp
  ${PROJECT_SOURCE_DIR}/controls/FilterEdit.cpp
  ${PROJECT_SOURCE_DIR}/controls/LinkLabel.cpp
  ${PROJECT_SOURCE_DIR}/controls/StatusLine.cpp
)
