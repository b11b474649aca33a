/*
 * Asks the shell for the desktop directory as UTF-8 without trailing backslashes; on failure the
 * result is false and the text "c:".
 */
#include "platform/DesktopFolder.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it relies on.
#include <shlobj.h>

#include <cwchar>

#include "platform/win32/WinText.h"

namespace folvex {

bool LoadDesktopFolder(std::string& desktop) {
    wchar_t buffer[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_DESKTOPDIRECTORY, FALSE)) {
        desktop = "c:";
        return false;
    }
    // A root such as "D:\" ends up as "D:", the form the fallback has too.
    desktop = WideToUtf8(std::wstring_view(buffer, ::wcsnlen(buffer, MAX_PATH)));
    while (!desktop.empty() && desktop.back() == '\\') desktop.pop_back();
    return true;
}

}  // namespace folvex
