/*
 * Gives a static control its link behaviour through a heap-allocated Link, reached by two routes:
 * a window property, where the setters and LinkLabelColor look it up, and the subclass data handed
 * to LinkProc. AttachLinkLabel must run first, since the setters do nothing for a control without
 * the property. LinkProc frees the Link when the window is destroyed.
 */
#include "win32app/LinkLabel.h"

#include "platform/win32/WinText.h"
#include "win32app/DialogSeam.h"
#include "win32app/WinApi.h"

namespace folvex::win32 {

namespace {

constexpr UINT_PTR kLinkSubclass = 2;
// A link label's data, found by the setters and the colour request.
constexpr wchar_t kLinkProp[] = L"folvex.link";

// Owns its font and brush, so copying is barred: two destructors would delete the same handles.
// The cursor is only borrowed.
struct Link {
    COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
    HBRUSH hBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    LOGFONTW lf = {};
    HFONT hFont = nullptr;
    HCURSOR hCursor = nullptr;
    std::string target;
    std::function<void(const std::string&)> onOpenFailed;

    Link() {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        hFont = ::CreateFontIndirectW(&lf);
    }
    ~Link() {
        ::DeleteObject(hFont);
        ::DeleteObject(hBrush);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
};

LRESULT CALLBACK LinkProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

Link* LinkOf(HWND label) { return static_cast<Link*>(::GetPropW(label, kLinkProp)); }

void Redraw(HWND label) {
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CALLBACK LinkProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                          DWORD_PTR data) {
    auto* link = reinterpret_cast<Link*>(data);
    switch (message) {
        case WM_LBUTTONDOWN: {
            // Opens on the press, not on the release.
            const std::string target = LinkTarget(label);
            if (!Seam().ShellOpen(target) && link->onOpenFailed) link->onOpenFailed(target);
            break;
        }
        case WM_SETCURSOR:
            if (link->hCursor != nullptr) {
                ::SetCursor(link->hCursor);
                // TRUE ends the handling here; passing the message on would let the default
                // processing set a cursor of its own.
                return TRUE;
            }
            break;
        // This is the last message a window gets, so the Link can go; the DefSubclassProc call
        // below does not use it.
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(label, LinkProc, id);
            ::RemovePropW(label, kLinkProp);
            delete link;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(label, message, wParam, lParam);
}

}  // namespace

void AttachLinkLabel(HWND label) {
    // A second call keeps the existing Link and its settings; a new one would overwrite the
    // property's pointer to it.
    if (LinkOf(label) != nullptr) return;
    auto* link = new Link;
    ::SetPropW(label, kLinkProp, link);
    ::SetWindowSubclass(label, LinkProc, kLinkSubclass, reinterpret_cast<DWORD_PTR>(link));
}

void SetLinkOpenFailed(HWND label, std::function<void(const std::string& target)> failed) {
    if (Link* link = LinkOf(label)) link->onOpenFailed = std::move(failed);
}

void SetLink(HWND label, bool bIsLink, const std::string& target) {
    Link* link = LinkOf(label);
    if (link == nullptr) return;
    // A static without SS_NOTIFY lets the mouse through to the dialog.
    LONG_PTR style = ::GetWindowLongPtrW(label, GWL_STYLE);
    style = bIsLink ? (style | SS_NOTIFY) : (style & ~static_cast<LONG_PTR>(SS_NOTIFY));
    ::SetWindowLongPtrW(label, GWL_STYLE, style);
    link->target = target;
}

void SetLinkColor(HWND label, COLORREF color) {
    if (Link* link = LinkOf(label)) {
        link->crText = color;
        Redraw(label);
    }
}

void SetUnderline(HWND label, bool bUnderline) {
    if (Link* link = LinkOf(label)) {
        // A font cannot be altered once made, so lf keeps its description and a new font is built
        // from that.
        link->lf.lfUnderline = bUnderline ? TRUE : FALSE;
        ::DeleteObject(link->hFont);
        link->hFont = ::CreateFontIndirectW(&link->lf);
        Redraw(label);
    }
}

void SetLinkCursor(HWND label, HCURSOR cursor) {
    if (Link* link = LinkOf(label)) link->hCursor = cursor;
}

// The static draws with what is left selected in dc, so the old font is not put back. The brush
// still belongs to the Link, and the caller must not delete it.
HBRUSH LinkLabelColor(HWND control, HDC dc) {
    Link* link = LinkOf(control);
    if (link == nullptr) return nullptr;
    ::SelectObject(dc, link->hFont);
    ::SetTextColor(dc, link->crText);
    ::SetBkMode(dc, TRANSPARENT);
    return link->hBrush;
}

std::string LinkTarget(HWND label) {
    if (Link* link = LinkOf(label); link != nullptr && !link->target.empty()) return link->target;
    const int length = ::GetWindowTextLengthW(label);
    // One more for the terminator that GetWindowTextW writes: for "Help" the buffer holds 5, the
    // call returns 4, and the resize drops the null.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(label, text.data(), length + 1)));
    return WideToUtf8(text);
}

}  // namespace folvex::win32
