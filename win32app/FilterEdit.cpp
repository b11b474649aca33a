/*
 * Filters typing in an edit control by subclassing it with a heap-allocated set of refused bytes.
 * The same pointer serves as subclass data and as a window property, so a later call changes the
 * very set the procedure reads. The window owns the set until WM_NCDESTROY deletes it.
 */
#include "win32app/FilterEdit.h"

#include "win32app/WinApi.h"

namespace folvex::win32 {

namespace {

constexpr UINT_PTR kFilterSubclass = 1;
// The set of a filtered edit, found again by a later SetForbiddenChars.
constexpr wchar_t kForbiddenProp[] = L"folvex.forbidden";

LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR data) {
    auto* forbidden = reinterpret_cast<std::string*>(data);
    switch (message) {
        case WM_CHAR:
            // Returning 0 without DefSubclassProc keeps the character from the edit: with "/" in
            // the set, a WM_CHAR of 0x2F ends here.
            if (forbidden->find(static_cast<char>(wParam & 0xFF)) != std::string::npos) return 0;
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(edit, FilterEditProc, id);
            ::RemovePropW(edit, kForbiddenProp);
            delete forbidden;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

void SetForbiddenChars(HWND edit, const std::string& forbidden) {
    if (auto* set = static_cast<std::string*>(::GetPropW(edit, kForbiddenProp))) {
        *set = forbidden;
        return;
    }
    auto* set = new std::string(forbidden);
    ::SetPropW(edit, kForbiddenProp, set);
    ::SetWindowSubclass(edit, FilterEditProc, kFilterSubclass, reinterpret_cast<DWORD_PTR>(set));
}

}  // namespace folvex::win32
