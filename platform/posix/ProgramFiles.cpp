/*
 * Decides whether the program runs from an installed layout and, from that, where its manual and
 * settings lie. InstallPrefixOf makes the decision from the module folder and the configured
 * folders; when it yields nothing, manual and settings are placed beside the program. When it
 * yields a prefix, the manual is in the doc folder and the settings are in the user's
 * configuration folder, where SettingsFilePath makes folders and a first copy while
 * SettingsFileToRead writes nothing.
 */
#include "platform/ProgramFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/ModuleFolder.h"
#include "platform/posix/UserFolders.h"

namespace folvex {

namespace {

// The size check keeps the root folder `/` from becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DocFolderOf(const std::string& prefix, const InstallDirs& dirs) {
    const std::string doc = WithoutTrailingSlashes(dirs.doc);
    if (doc.starts_with('/')) return doc;
    // For the root prefix nothing goes before the slash, so `share/doc` gives `/share/doc`, not
    // `//share/doc`.
    return (prefix == "/" ? "" : prefix) + "/" + doc;
}

// Makes the missing folders of `path`, each 0700; an existing one is left
// as it is.
void MakeFolders(const std::string& path) {
    // Starting at 1 skips a leading slash: `/a/b` makes `/a` at the second slash and `/a/b` at the
    // end of the string.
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
    // lstat does not follow links, so a dangling link counts as an existing target and is left
    // alone.
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) return;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::ifstream in(source, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || in.bad()) return;
    const std::string data = bytes.str();

    const std::string temporary = target + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < data.size()) {
        const auto count = ::write(fd, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    // Synced before it gets the target's name, so that name does not lead to data still only in
    // memory.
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
    if (bin.empty() || dirs.doc.empty()) return std::nullopt;
    std::string prefix;
    if (bin.starts_with('/')) {
        // An absolute bin folder leaves no prefix for a relative doc folder.
        if (folder != bin || !dirs.doc.starts_with('/')) return std::nullopt;
        prefix = folder.substr(0, folder.find_last_of('/'));
    } else {
        if (!folder.ends_with("/" + bin)) return std::nullopt;
        // `/usr/bin` with bin `bin` keeps 8 - 3 - 1 = 4 characters, `/usr`; `/bin` keeps none,
        // which becomes `/` below.
        prefix = folder.substr(0, folder.size() - bin.size() - 1);
    }
    if (prefix.empty()) prefix = "/";
    // A matching folder name alone is not enough: a program in some other folder named `bin`
    // counts as installed only if the doc folder exists too.
    if (!IsFolder(DocFolderOf(prefix, dirs))) return std::nullopt;
    return prefix;
}

bool RunsInstalled() {
    return InstallPrefixOf(ModuleFolder(), ConfiguredInstallDirs()).has_value();
}

std::string ManualPathFor(const std::string& moduleFolder, const InstallDirs& dirs) {
    const auto prefix = InstallPrefixOf(moduleFolder, dirs);
    if (!prefix) return moduleFolder + kManualFileName;
    return DocFolderOf(*prefix, dirs) + "/" + kManualFileName;
}

std::string ManualPath() { return ManualPathFor(ModuleFolder(), ConfiguredInstallDirs()); }

// The path comes back even when making the folders or the copy failed, so the caller may find no
// file there.
std::string PrepareUserSettingsFile(const std::string& configFolder,
                                    const std::string& startingFile) {
    const std::string folder = WithoutTrailingSlashes(configFolder) + "/folvex";
    MakeFolders(folder);
    const std::string path = folder + "/" + kSettingsFileName;
    CopyIfMissing(startingFile, path);
    return path;
}

std::string SettingsFilePath() {
    const std::string module = ModuleFolder();
    if (!InstallPrefixOf(module, ConfiguredInstallDirs())) return module + kSettingsFileName;
    return PrepareUserSettingsFile(UserConfigFolder(), module + kSettingsFileName);
}

std::string SettingsFileToRead() {
    const std::string module = ModuleFolder();
    if (!InstallPrefixOf(module, ConfiguredInstallDirs())) return module + kSettingsFileName;
    const std::string user =
        WithoutTrailingSlashes(UserConfigFolder()) + "/folvex/" + kSettingsFileName;
    struct stat st {};
    // A file that cannot be examined still counts as the user's; only ENOENT leads on to the
    // starting file.
    if (::lstat(user.c_str(), &st) == 0 || errno != ENOENT) return user;
    const std::string starting = module + kSettingsFileName;
    if (::stat(starting.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return starting;
    return user;
}

}  // namespace folvex
