#include "platform/ProgramFiles.h"

#include "platform/ModuleFolder.h"

namespace folvex {

// Both files are beside the executable: no installed layout is looked for.

std::optional<std::string> InstallPrefixOf(const std::string&, const InstallDirs&) {
    return std::nullopt;
}
bool RunsInstalled() { return false; }
std::string ManualPathFor(const std::string& moduleFolder, const InstallDirs&) {
    return moduleFolder + kManualFileName;
}
std::string ManualPath() { return ModuleFolder() + kManualFileName; }
std::string SettingsFilePath() { return ModuleFolder() + kSettingsFileName; }
std::string SettingsFileToRead() { return SettingsFilePath(); }

}  // namespace folvex
