/*
 * Shows the page models' messages as boxes and carries control text between UTF-16 and UTF-8. Only
 * a question can yield false.
 */
#include "win32app/PagePrompts.h"

#include "platform/win32/WinText.h"
#include "win32app/DialogSeam.h"

namespace folvex::win32 {

bool ShowPageMessage(HWND page, const PageMessage& message) {
    switch (message.kind) {
        case MessageKind::note:
            PageMessageBox(page, message.text);
            return true;
        case MessageKind::warning:
            AppMessageBox(message.text, MB_OK | MB_ICONEXCLAMATION);
            return true;
        case MessageKind::question:
            return AppMessageBox(message.text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
        case MessageKind::failure:
            AppMessageBox(message.text, MB_OK | MB_ICONSTOP);
            return true;
    }
    return true;
}

std::string ControlText(HWND control) {
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // GetWindowTextW returns the characters it copied, without the null; the resize drops that
    // null and any unused room.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return WideToUtf8(text);
}

void SetControlText(HWND control, const std::string& text) {
    // An equal text is not written, which also spares the edit's change notification.
    if (ControlText(control) != text) ::SetWindowTextW(control, Utf8ToWide(text).c_str());
}

}  // namespace folvex::win32
