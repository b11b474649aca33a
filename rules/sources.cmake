# Rule record, rule list and settings file.
target_sources(folvex_core PRIVATE
  rules/PageModel.cpp
  rules/Rule.cpp
  rules/RulesPageModel.cpp
  rules/SettingsFile.cpp
  rules/SheetData.cpp
)
