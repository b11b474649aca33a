#include "platform/ProgramFiles.h"

#include <filesystem>
#include <system_error>

#include "platform/HostFile.h"

// Set by the build from its install directories; these are the usual ones.
#ifndef FOLVEX_INSTALL_BINDIR
#define FOLVEX_INSTALL_BINDIR "bin"
#endif
#ifndef FOLVEX_INSTALL_DOCDIR
#define FOLVEX_INSTALL_DOCDIR "share/doc/folvex"
#endif

namespace folvex {

std::string ManualNotOpenedMessage(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(hostfile::FsPath(path), error)) {
        return "The user manual was not found. It belongs here:\n" + path;
    }
    return "No program could open the user manual. It is the file\n" + path;
}

InstallDirs ConfiguredInstallDirs() { return {FOLVEX_INSTALL_BINDIR, FOLVEX_INSTALL_DOCDIR}; }

}  // namespace folvex
