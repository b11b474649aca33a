// The About page: the program's picture and title, the system description,
// the licence declaration and the feedback link.
#include <string>

#include "platform/SystemVersion.h"
#include "platform/win32/WinText.h"
#include "res/LicenceText.h"
#include "win32app/LinkLabel.h"
#include "win32app/MainSheet.h"
#include "win32app/StringTable.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

void SetText(HWND page, int id, const std::string& text) {
    ::SetDlgItemTextW(page, id, Utf8ToWide(text).c_str());
}

// Fills each field once from the string table and the sheet's options. The loaded title serves
// twice: as the version text and as the end of the feedback link's target.
void OnInitDialog(HWND page, MainSheet& sheet) {
    std::string title;
    const bool hasTitle = LoadString(IDS_TITLE, title);
    SetText(page, IDC_VERSION, hasTitle ? title : "Folvex");

    std::string sysVersion;
    const auto& systemVersion = sheet.GetOptions().systemVersion;
    // A systemVersion callback set in the options takes the place of the platform query; either
    // one fills sysVersion and tells whether it could.
    const bool known = systemVersion ? systemVersion(sysVersion) : GetSystemVersion(sysVersion);
    SetText(page, IDC_SYS_VERSION, known ? sysVersion : "Unkown version");
    SetText(page, IDC_DECLARATION, std::string(kLicenceDeclaration));

    std::string target;
    LoadString(IDS_FEEDBACK_LINK, target);
    // Only a title that came from the table is appended. The fallback name used for the version
    // field never gets into the target.
    if (hasTitle) target += title;
    HWND link = ::GetDlgItem(page, IDC_FEEDBACK);
    AttachLinkLabel(link);
    SetLink(link, true, target);
    SetLinkColor(link, RGB(0, 0, 255));
    SetUnderline(link, true);
    SetLinkCursor(link,
                  ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_CURSOR)));
}

}  // namespace

INT_PTR CALLBACK PageAboutProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(page, *SheetOfPage(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC:
            // A dialog procedure returns the brush for this message directly, not through
            // DWLP_MSGRESULT. lParam is the static, wParam its device context.
            return reinterpret_cast<INT_PTR>(
                LinkLabelColor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        default:
            return FALSE;
    }
}

}  // namespace folvex::win32
