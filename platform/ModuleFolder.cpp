#include "platform/ModuleFolder.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "platform/DriveSource.h"
#else
#include <filesystem>
#include <system_error>
#endif

namespace folvex {

#ifdef _WIN32

// The executable's folder, lower-cased as the file system ignores case
// anyway. The path is read whole however long it is (a fixed buffer would
// cut a deep path and name a wrong folder).
std::string ModuleFolder() {
    std::vector<char> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return ".\\";
        if (length < buffer.size()) break;
        if (buffer.size() >= 32768) return ".\\";
        buffer.resize(buffer.size() * 2);
    }
    std::string path(buffer.data(), length);
    ::CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    // Cut after the last backslash that is a character of its own, not the
    // second byte of a double-byte character.
    std::size_t cut = std::string::npos;
    for (std::size_t at = 0; at < path.size();) {
        const bool pair =
            IsSystemLeadByte(static_cast<unsigned char>(path[at])) && at + 1 < path.size();
        if (!pair && path[at] == '\\') cut = at;
        at += pair ? 2 : 1;
    }
    if (cut == std::string::npos) return ".\\";
    path.resize(cut + 1);
    return path;
}

#else

// Not lower-cased: the file system tells upper from lower case.
std::string ModuleFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return exe.parent_path().string() + "/";
}

#endif

}  // namespace folvex
