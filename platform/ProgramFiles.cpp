/*
 * Works out where the manual and the settings file are, from the folder the module runs in. On
 * Windows both paths are that folder plus a fixed name. Elsewhere InstallPrefixOf decides between
 * portable and installed, and the manual and settings functions branch on its answer. It is worked
 * out anew at each call from the disk, with nothing cached. For an installed copy,
 * SettingsFilePath may make folders and copy a file, while SettingsFileToRead only looks.
 */
#include "platform/ProgramFiles.h"

#include <filesystem>
#include <system_error>

#include "platform/ModuleFolder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/UserFolders.h"
#endif

// Set by the build from its install directories; these are the usual ones.
#ifndef FOLVEX_INSTALL_BINDIR
#define FOLVEX_INSTALL_BINDIR "bin"
#endif
#ifndef FOLVEX_INSTALL_DOCDIR
#define FOLVEX_INSTALL_DOCDIR "share/doc/folvex"
#endif

namespace folvex {

namespace {

constexpr const char* kSettingsName = "Folvex.cfg";
constexpr const char* kManualName = "User Manual.htm";

#ifndef _WIN32
// A lone "/" is kept, since cutting it would turn the root into an empty path.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
#endif

}  // namespace

std::string ManualNotOpenedMessage(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw; a path whose status cannot be read counts as
    // not found.
    if (!std::filesystem::is_regular_file(path, error)) {
        return "The user manual was not found. It belongs here:\n" + path;
    }
    return "No program could open the user manual. It is the file\n" + path;
}

InstallDirs ConfiguredInstallDirs() { return {FOLVEX_INSTALL_BINDIR, FOLVEX_INSTALL_DOCDIR}; }

#ifdef _WIN32

// With no prefix to find, both files stay beside the module.
std::optional<std::string> InstallPrefixOf(const std::string&, const InstallDirs&) {
    return std::nullopt;
}
bool RunsInstalled() { return false; }
std::string ManualPathFor(const std::string& moduleFolder, const InstallDirs&) {
    return moduleFolder + kManualName;
}
std::string ManualPath() { return ModuleFolder() + kManualName; }
std::string SettingsFilePath() { return ModuleFolder() + kSettingsName; }
std::string SettingsFileToRead() { return SettingsFilePath(); }

#else

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DocFolderOf(const std::string& prefix, const InstallDirs& dirs) {
    const std::string doc = WithoutTrailingSlashes(dirs.doc);
    if (doc.starts_with('/')) return doc;
    // The root prefix is dropped before joining, so "/" gives "/share/doc/folvex" and not a path
    // with two leading slashes.
    return (prefix == "/" ? "" : prefix) + "/" + doc;
}

// Makes the missing folders of `path`, each 0700; an existing one is left
// as it is.
void MakeFolders(const std::string& path) {
    // Starts at 1 to pass over the root slash and runs to the size so that the last folder is made
    // too: "/home/u/.config" is cut at 5, 7 and 15.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

// Gives `target` the bytes of `source` unless `target` exists by then. The
// copy is written under a name of its own and linked into place, so a file
// that appears meanwhile is never replaced and a half-written copy is never
// seen under the target's name.
void CopyIfMissing(const std::string& source, const std::string& target) {
    struct stat st {};
    // lstat does not follow links, so a link to a missing file counts as existing and is left
    // alone. Any error other than ENOENT also stops here, as the target may be there unseen.
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) return;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::ifstream in(source, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty source sets the fail bit of `bytes`, not of `in`, so it passes this test and is
    // copied as an empty file.
    if (!in || in.bad()) return;
    const std::string data = bytes.str();

    // The process id keeps two processes that start together from sharing a temporary file. It
    // lies in the target's folder because a hard link cannot cross file systems.
    const std::string temporary = target + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < data.size()) {
        const auto count = ::write(fd, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR) continue;
        // A short write continues with the rest; an error ends the loop, and the missing bytes
        // then make `whole` false.
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    // The data is flushed before the link below gives it the target's name.
    const bool whole = written == data.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // A file system without hard links gets a plain rename instead.
    if (whole && closed && ::link(temporary.c_str(), target.c_str()) != 0 && errno != EEXIST) {
        ::rename(temporary.c_str(), target.c_str());
    }
    ::unlink(temporary.c_str());
}

}  // namespace

std::optional<std::string> InstallPrefixOf(const std::string& moduleFolder,
                                           const InstallDirs& dirs) {
    const std::string folder = WithoutTrailingSlashes(moduleFolder);
    const std::string bin = WithoutTrailingSlashes(dirs.bin);
    // An empty doc folder would resolve to the prefix itself, which exists, and so any bin folder
    // would pass as an installation.
    if (bin.empty() || dirs.doc.empty()) return std::nullopt;
    std::string prefix;
    if (bin.starts_with('/')) {
        // An absolute bin folder leaves no prefix for a relative doc folder.
        if (folder != bin || !dirs.doc.starts_with('/')) return std::nullopt;
        prefix = folder.substr(0, folder.find_last_of('/'));
    } else {
        // The slash in front makes the match start at a folder name: "/opt/sbin" does not end with
        // "/bin".
        if (!folder.ends_with("/" + bin)) return std::nullopt;
        // Takes off the bin folder and its slash: "/usr/bin" has 8 characters, less 3 and 1 leaves
        // "/usr". For "/bin" nothing is left, which becomes "/" below.
        prefix = folder.substr(0, folder.size() - bin.size() - 1);
    }
    if (prefix.empty()) prefix = "/";
    if (!IsFolder(DocFolderOf(prefix, dirs))) return std::nullopt;
    return prefix;
}

bool RunsInstalled() {
    return InstallPrefixOf(ModuleFolder(), ConfiguredInstallDirs()).has_value();
}

std::string ManualPathFor(const std::string& moduleFolder, const InstallDirs& dirs) {
    const auto prefix = InstallPrefixOf(moduleFolder, dirs);
    // Joined without a slash, so the portable case relies on the separator at the end of
    // `moduleFolder`.
    if (!prefix) return moduleFolder + kManualName;
    return DocFolderOf(*prefix, dirs) + "/" + kManualName;
}

std::string ManualPath() { return ManualPathFor(ModuleFolder(), ConfiguredInstallDirs()); }

std::string PrepareUserSettingsFile(const std::string& configFolder,
                                    const std::string& startingFile) {
    const std::string folder = WithoutTrailingSlashes(configFolder) + "/folvex";
    // Must come before the copy, which puts its temporary file in this folder.
    MakeFolders(folder);
    const std::string path = folder + "/" + kSettingsName;
    CopyIfMissing(startingFile, path);
    return path;
}

std::string SettingsFilePath() {
    const std::string module = ModuleFolder();
    if (!InstallPrefixOf(module, ConfiguredInstallDirs())) return module + kSettingsName;
    // Repeated calls are harmless: once the user's file exists, the copy step leaves it alone.
    return PrepareUserSettingsFile(UserConfigFolder(), module + kSettingsName);
}

std::string SettingsFileToRead() {
    const std::string module = ModuleFolder();
    if (!InstallPrefixOf(module, ConfiguredInstallDirs())) return module + kSettingsName;
    const std::string user =
        WithoutTrailingSlashes(UserConfigFolder()) + "/folvex/" + kSettingsName;
    struct stat st {};
    // The same test as in CopyIfMissing: where that would refuse to copy, the user's path is the
    // answer here too, even for a broken link.
    if (::lstat(user.c_str(), &st) == 0 || errno != ENOENT) return user;
    const std::string starting = module + kSettingsName;
    // Read in place, where SettingsFilePath would first copy it to the user's folder.
    if (::stat(starting.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return starting;
    return user;
}

#endif

}  // namespace folvex
