# Rule record, rule list and the settings file with what it stands on: the
# archive layout, whole-file reads and replacements, the texts of a failed
# save.
target_sources(folvex_core PRIVATE
  rules/Archive.cpp
  rules/Rule.cpp
  rules/SaveFailure.cpp
  rules/SettingsFile.cpp
  rules/SheetData.cpp
  rules/WholeFile.cpp
)
