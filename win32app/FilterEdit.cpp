#include "win32app/FilterEdit.h"

#include <commctrl.h>

namespace folvex::win32 {

namespace {

constexpr UINT_PTR kFilterSubclass = 1;

LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR id, DWORD_PTR data) {
    auto* forbidden = reinterpret_cast<std::string*>(data);
    switch (message) {
        case WM_CHAR:
            if (forbidden->find(static_cast<char>(wParam & 0xFF)) != std::string::npos) return 0;
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(edit, FilterEditProc, id);
            delete forbidden;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

void SetForbiddenChars(HWND edit, const std::string& forbidden) {
    DWORD_PTR old = 0;
    if (::GetWindowSubclass(edit, FilterEditProc, kFilterSubclass, &old)) {
        *reinterpret_cast<std::string*>(old) = forbidden;
        return;
    }
    ::SetWindowSubclass(edit, FilterEditProc, kFilterSubclass,
                        reinterpret_cast<DWORD_PTR>(new std::string(forbidden)));
}

}  // namespace folvex::win32
