/*
 * Runs the modal dialog that asks for the name of a clone and hands back the edited text.
 * AskCloneName passes a pointer to its own copy of the name through the dialog seam; the dialog
 * procedure keeps that pointer in DWLP_USER, fills the edit from it and writes the text back on
 * OK.
 */
#include "win32app/CloneDlg.h"

#include "rules/ForbiddenChars.h"
#include "win32app/DialogSeam.h"
#include "win32app/FilterEdit.h"
#include "win32app/PagePrompts.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

INT_PTR CALLBACK CloneDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            HWND edit = ::GetDlgItem(dialog, IDC_NEW_NAME);
            SetControlText(edit, *reinterpret_cast<std::string*>(lParam));
            SetForbiddenChars(edit, kFileNameForbiddenChars);
            // The focus starts on OK: Enter accepts the proposed name.
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    auto* name =
                        reinterpret_cast<std::string*>(::GetWindowLongPtrW(dialog, DWLP_USER));
                    *name = ControlText(::GetDlgItem(dialog, IDC_NEW_NAME));
                    ::EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL:
                    ::EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        // FALSE leaves the message to the dialog manager's default handling.
        default:
            return FALSE;
    }
}

}  // namespace

bool AskCloneName(HWND owner, std::string& name) {
    // The dialog edits a copy, so the caller's name stays as it was on anything but OK.
    std::string edited = name;
    const INT_PTR result =
        Seam().ModalDialog({owner, IDD_CLONE, CloneDlgProc, reinterpret_cast<LPARAM>(&edited)});
    if (result != IDOK) return false;
    name = edited;
    return true;
}

}  // namespace folvex::win32
