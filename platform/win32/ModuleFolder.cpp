#include "platform/ModuleFolder.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "platform/win32/WinText.h"

namespace folvex {

// The executable's folder, lower-cased as the file system ignores case
// anyway. The path is read whole however long it is (a fixed buffer would
// cut a deep path and name a wrong folder).
std::string ModuleFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return ".\\";
        if (length < buffer.size()) break;
        if (buffer.size() >= 32768) return ".\\";
        buffer.resize(buffer.size() * 2);
    }
    std::wstring path(buffer.data(), length);
    ::CharLowerBuffW(path.data(), length);
    const auto cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) return ".\\";
    path.resize(cut + 1);
    const std::string folder = PathFromSystem(path);
    return folder.empty() ? ".\\" : folder;
}

}  // namespace folvex
