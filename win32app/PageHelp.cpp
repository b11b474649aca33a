// The Help page: the help text and the link that opens the user manual.
#include <string>

#include "platform/ProgramFiles.h"
#include "platform/win32/WinText.h"
#include "win32app/DialogSeam.h"
#include "win32app/LinkLabel.h"
#include "win32app/MainSheet.h"
#include "win32app/StringTable.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

// The static shows line feeds as line breaks only when they come with a
// carriage return.
std::wstring WithCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return Utf8ToWide(out);
}

void OnInitDialog(HWND page) {
    std::string help;
    LoadString(IDS_HELP_TEXT, help);
    ::SetDlgItemTextW(page, IDC_HELP_TEXT, WithCarriageReturns(help).c_str());

    HWND link = ::GetDlgItem(page, IDC_MANUAL_LINK);
    AttachLinkLabel(link);
    SetLink(link, true, ManualPath());
    SetLinkColor(link, RGB(0, 0, 255));
    SetUnderline(link, true);
    SetLinkCursor(link,
                  ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_CURSOR)));
    // Without a program for .htm files the click would do nothing visible.
    SetLinkOpenFailed(link,
                      [](const std::string& path) { AppMessageBox(ManualNotOpenedMessage(path)); });
}

}  // namespace

INT_PTR CALLBACK PageHelpProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(page);
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<INT_PTR>(
                LinkLabelColor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        default:
            return FALSE;
    }
}

}  // namespace folvex::win32
