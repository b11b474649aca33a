/*
 * Builds the Linux version text from the os-release file and the kernel's uname release; either
 * one is enough, and the call fails only when both are empty.
 */
#include "platform/SystemVersion.h"

#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace folvex {

bool GetSystemVersion(std::string& text) {
    std::string osRelease;
    // The first file that opens is used, even when it is empty.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream content;
        content << in.rdbuf();
        osRelease = content.str();
        break;
    }
    struct utsname names {};
    std::string release;
    if (::uname(&names) == 0)
        release.assign(names.release, ::strnlen(names.release, sizeof names.release));
    if (osRelease.empty() && release.empty()) return false;
    AppendLinuxVersion(text, osRelease, release);
    return true;
}

}  // namespace folvex
