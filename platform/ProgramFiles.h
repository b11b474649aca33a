#pragma once

#include <optional>
#include <string>

namespace folvex {

// Where the program's own files are: the settings file and the user manual.
//
// A portable copy (the build folder, or an unpacked folder of its own) keeps
// both beside the executable. An installed copy runs from the bin folder of
// an installation prefix whose documentation folder exists too (bin/ alone
// is not enough: a portable copy may well sit in a folder named bin); it
// reads the manual from the documentation folder and keeps the settings per
// user, and never writes into its program folder, also not as root.
// Windows keeps both files in the module folder.

// The desktop entry's id, which is also the name of the installed icon in
// the icon theme.
inline constexpr const char* kDesktopId = "org.folvex.Folvex";
// The catalog window's desktop entry, and its program, beside Folvex in the
// same folder.
inline constexpr const char* kCatalogDesktopId = "org.folvex.FolvexCatalog";
#ifdef _WIN32
inline constexpr const char* kCatalogProgram = "FolvexCatalog.exe";
#else
inline constexpr const char* kCatalogProgram = "FolvexCatalog";
#endif

// The names of the two files.
inline constexpr const char* kSettingsFileName = "Folvex.cfg";
inline constexpr const char* kManualFileName = "User Manual.htm";

// The installation's folders as the build configured them: relative to the
// prefix, or absolute.
struct InstallDirs {
    std::string bin;
    std::string doc;
};
InstallDirs ConfiguredInstallDirs();

// The prefix of the installation that `moduleFolder` (ending with a
// separator) is the bin folder of; nothing for a portable copy.
std::optional<std::string> InstallPrefixOf(const std::string& moduleFolder,
                                           const InstallDirs& dirs);

// True when this process runs from an installation.
bool RunsInstalled();

// "User Manual.htm": in the installation's documentation folder, or beside
// the executable. The file need not exist.
std::string ManualPath();
std::string ManualPathFor(const std::string& moduleFolder, const InstallDirs& dirs);

// The message when the manual could not be opened: it names the file, so
// the user can open it by other means.
std::string ManualNotOpenedMessage(const std::string& path);

// The settings file of this process: "Folvex.cfg" beside a portable
// executable; for an installed one, the per-user file, prepared as
// PrepareUserSettingsFile does with the configuration folder and the
// executable's folder.
std::string SettingsFilePath();

// The settings file to read for a run that only reads the settings: as
// SettingsFilePath, but nothing is made or copied. For an installed copy:
// the per-user file when it exists, else the starting settings beside the
// executable when they exist, else the per-user file (missing).
std::string SettingsFileToRead();

// The per-user settings file "<configFolder>/folvex/Folvex.cfg". Its folder
// is made (0700, as the XDG rules ask) so that a save can put its new file
// beside the old one. When there is no file yet and `startingFile` exists,
// its bytes become the user's file: the starting settings an administrator
// left beside the executable, or the file an earlier portable run kept
// there. Failures are not reported here: the load then finds no file, and
// the save at exit reports why it cannot write.
std::string PrepareUserSettingsFile(const std::string& configFolder,
                                    const std::string& startingFile);

}  // namespace folvex
