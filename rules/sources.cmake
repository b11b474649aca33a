# Rule record, rule list and settings file.
target_sources(folvex_core PRIVATE
  rules/Rule.cpp
  rules/SettingsFile.cpp
  rules/SheetData.cpp
)
