#include "win32app/MainSheet.h"

#include <array>

#include "platform/ModuleFolder.h"
#include "platform/ProgramFiles.h"
#include "platform/win32/WinText.h"
#include "sheet/StatusLineFit.h"
#include "win32app/DialogSeam.h"
#include "win32app/StringTable.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

constexpr UINT_PTR kSheetSubclass = 3;
// Posted by the list job's thread: the session has news.
constexpr UINT kJobReport = WM_APP + 1;

// PropertySheet's pre-create callback takes no data of its own: the window
// style of the sheet about to be made.
bool g_bCreateVisible = true;

int CALLBACK SheetCallback(HWND, UINT message, LPARAM param) {
    if (message == PSCB_PRECREATE && !g_bCreateVisible) {
        // The template is a DLGTEMPLATE or, marked by its first word, a
        // DLGTEMPLATEEX whose style comes later.
        auto* words = reinterpret_cast<WORD*>(param);
        if (words[1] == 0xFFFF)
            reinterpret_cast<DWORD*>(param)[3] &= ~static_cast<DWORD>(WS_VISIBLE);
        else
            reinterpret_cast<DLGTEMPLATE*>(param)->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    return 0;
}

// The width of a UTF-8 text in the control's font, in pixels.
class ControlTextWidth {
  public:
    explicit ControlTextWidth(HWND control)
        : m_control(control),
          m_dc(::GetDC(control)),
          m_oldFont(::SelectObject(
              m_dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)))) {}
    ~ControlTextWidth() {
        ::SelectObject(m_dc, m_oldFont);
        ::ReleaseDC(m_control, m_dc);
    }
    ControlTextWidth(const ControlTextWidth&) = delete;
    ControlTextWidth& operator=(const ControlTextWidth&) = delete;

    int operator()(std::string_view text) const {
        const std::wstring wide = Utf8ToWide(std::string(text));
        SIZE size = {};
        ::GetTextExtentPoint32W(m_dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return size.cx;
    }

  private:
    HWND m_control;
    HDC m_dc;
    HGDIOBJ m_oldFont;
};

// The tool tip's entry for a line of the status line.
TOOLINFOW StatusLineTool(HWND sheet, HWND line, UINT flags, const wchar_t* text) {
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | flags;
    tool.hwnd = sheet;
    tool.uId = reinterpret_cast<UINT_PTR>(line);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

RECT WindowRectIn(HWND parent, HWND child) {
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

MainSheet* SheetOfPage(LPARAM initDialogParam) {
    return reinterpret_cast<MainSheet*>(reinterpret_cast<PROPSHEETPAGEW*>(initDialogParam)->lParam);
}

MainSheet::MainSheet(Options options)
    : m_options(std::move(options)), m_session(m_options.settingsPath, *this) {
    m_session.SetFolderSource(m_options.folderSource);
    if (!LoadString(IDS_TITLE, m_strTitle)) m_strTitle = "Folvex";
}

MainSheet::~MainSheet() {
    if (!m_bEnded && m_hWnd != nullptr) End();
    if (m_fontTitle != nullptr) ::DeleteObject(m_fontTitle);
    if (m_fontExit != nullptr) ::DeleteObject(m_fontExit);
}

HWND MainSheet::Create() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    m_hAppIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));

    static constexpr std::array<std::pair<int, DLGPROC>, pageCount> kPages = {{
        {IDD_PAGE_MAKE, PageMakeProc},
        {IDD_PAGE_SET, PageSetProc},
        {IDD_PAGE_ABOUT, PageAboutProc},
        {IDD_PAGE_HELP, PageHelpProc},
    }};
    std::array<PROPSHEETPAGEW, pageCount> pages = {};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = instance;
        pages[i].pszTemplate = MAKEINTRESOURCEW(kPages[i].first);
        pages[i].pfnDlgProc = kPages[i].second;
        pages[i].lParam = reinterpret_cast<LPARAM>(this);
    }
    const std::wstring caption = Utf8ToWide(m_strTitle);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // No Apply button; help is offered, so there is a Help button to hide.
    header.dwFlags =
        PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_MODELESS | PSH_USECALLBACK;
    header.hInstance = instance;
    header.pszCaption = caption.c_str();
    header.nPages = pageCount;
    header.ppsp = pages.data();
    header.pfnCallback = SheetCallback;
    g_bCreateVisible = m_options.bVisible;
    // A modeless sheet that could not be made is -1, not a null window.
    const INT_PTR made = ::PropertySheetW(&header);
    m_hWnd = made == -1 ? nullptr : reinterpret_cast<HWND>(made);
    if (m_hWnd != nullptr) OnInitSheet();
    return m_hWnd;
}

void MainSheet::OnInitSheet() {
    ::SetWindowSubclass(m_hWnd, SheetProc, kSheetSubclass, reinterpret_cast<DWORD_PTR>(this));
    m_hReports = m_hWnd;
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hAppIcon));
    m_fontTitle =
        ::CreateFontW(24, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, L"Arial");
    if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) {
        ::EnableWindow(ok, FALSE);
        ::ShowWindow(ok, SW_HIDE);
        // At the right end of the tab row: 12 pixels narrower and 3 shorter
        // than OK.
        RECT rect = {};
        ::GetClientRect(ok, &rect);
        rect.left += 326;
        rect.top += 7;
        rect.right += 314;
        rect.bottom += 4;
        m_hExit = ::CreateWindowW(L"BUTTON", L"Exit", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EXIT)),
                                  ::GetModuleHandleW(nullptr), nullptr);
        // MS Sans Serif of 8: the raster face's smallest size, 8 points,
        // which a request for 8 pixels gets on Windows. A scalable stand-in
        // for the face (Wine's) would draw 8 pixels, so the points are asked.
        LOGFONTW lf = {};
        HDC screen = ::GetDC(nullptr);
        lf.lfHeight = -::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
        ::ReleaseDC(nullptr, screen);
        lstrcpyW(lf.lfFaceName, L"MS Sans Serif");
        m_fontExit = ::CreateFontIndirectW(&lf);
        ::SendMessageW(m_hExit, WM_SETFONT, reinterpret_cast<WPARAM>(m_fontExit), TRUE);
        // "Catalog..." just before it, in the tab row too, so that the pages
        // keep their layout.
        const LONG width = rect.right - rect.left;
        m_hCatalog =
            ::CreateWindowW(L"BUTTON", L"Catalog...", WS_CHILD | WS_VISIBLE, rect.left - width - 4,
                            rect.top, width, rect.bottom - rect.top, m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_CATALOG)),
                            ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(m_hCatalog, WM_SETFONT, reinterpret_cast<WPARAM>(m_fontExit), TRUE);
    }
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) {
        ::ShowWindow(cancel, SW_HIDE);
        ::EnableWindow(cancel, FALSE);
    }
    if (HWND help = ::GetDlgItem(m_hWnd, IDHELP)) ::ShowWindow(help, SW_HIDE);
    CreateStatusLine();
}

void MainSheet::CreateStatusLine() {
    // A strip below the row the title is painted in: the sheet grows by its
    // height. Two lines of text over the whole width (the outcome, and the
    // folders that could not be read), the buttons in a row below, at the
    // right; "Stop" and the list's buttons never show together.
    RECT units = {7, 4, 50, 14};  // margin, gap, button width and height
    ::MapDialogRect(m_hWnd, &units);
    const int margin = units.left;
    const int gap = units.top;
    const int buttonWidth = units.right;
    const int buttonHeight = units.bottom;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    TEXTMETRICW metrics = {};
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    const int textHeight = 2 * metrics.tmHeight;

    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int top = client.bottom;
    const int strip = textHeight + gap + buttonHeight + margin;
    RECT frame = {};
    ::GetWindowRect(m_hWnd, &frame);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left,
                   frame.bottom - frame.top + strip, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, int x, int y,
                    int width, int height) {
        HWND control =
            ::CreateWindowW(kind, text, WS_CHILD | style, x, y, width, height, m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    // A line that is too long even when ShowStatus has cut its path ends
    // in an ellipsis; the whole text is the tool tip.
    const DWORD lineStyle = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_NOTIFY;
    const int lineWidth = client.right - 2 * margin;
    m_hStatusText =
        make(L"STATIC", L"", lineStyle, IDC_STATUS_TEXT, margin, top, lineWidth, metrics.tmHeight);
    m_hStatusText2 = make(L"STATIC", L"", lineStyle, IDC_STATUS_TEXT2, margin,
                          top + metrics.tmHeight, lineWidth, metrics.tmHeight);
    m_hStatusTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     m_hWnd, nullptr, instance, nullptr);
    ::SendMessageW(m_hStatusTip, TTM_SETMAXTIPWIDTH, 0, client.right);
    for (HWND line : {m_hStatusText, m_hStatusText2}) {
        TOOLINFOW tool = StatusLineTool(m_hWnd, line, TTF_SUBCLASS, L"");
        ::SendMessageW(m_hStatusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    const int row = top + textHeight + gap;
    const int right = client.right - margin;
    const int wide = buttonWidth * 3 / 2;
    m_hStatusStop = make(L"BUTTON", L"Stop", WS_TABSTOP, IDC_STATUS_STOP, right - buttonWidth, row,
                         buttonWidth, buttonHeight);
    m_hStatusShow = make(L"BUTTON", L"Show in folder", WS_TABSTOP, IDC_STATUS_SHOW, right - wide,
                         row, wide, buttonHeight);
    m_hStatusOpen = make(L"BUTTON", L"Open list", WS_TABSTOP, IDC_STATUS_OPEN,
                         right - wide - gap - buttonWidth, row, buttonWidth, buttonHeight);
}

void MainSheet::Wake() {
    // From the job's thread; a window that has gone takes no post.
    if (HWND window = m_hReports.load()) ::PostMessageW(window, kJobReport, 0, 0);
}

void MainSheet::ShowBusy(bool bBusy) {
    if (m_makePage.showBusy) m_makePage.showBusy(bBusy);
    EnableExit(!bBusy);
}

void MainSheet::ShowMakePage(const MakeReply& reply) {
    if (m_makePage.show) m_makePage.show(reply);
}

void MainSheet::ShowMessage(const std::string& text) { AppMessageBox(text); }

bool MainSheet::OpenFile(const std::string& path, std::function<void()>) {
    // The shell answers at once.
    return Seam().ShellOpen(path);
}

bool MainSheet::ShowInFolder(const std::string& path, std::function<void()>) {
    return Seam().ShowInFileManager(path);
}

void MainSheet::ShowStatus(const StatusLineState& state) {
    if (m_hStatusText == nullptr) return;
    RECT box = {};
    ::GetClientRect(m_hStatusText, &box);
    const ControlTextWidth width(m_hStatusText);
    const StatusLineFit fit =
        FitStatusLine(state.text, state.listPath, box.right, 2,
                      [&width](std::string_view text) { return width(text); });
    const HWND lines[] = {m_hStatusText, m_hStatusText2};
    for (std::size_t i = 0; i < std::size(lines); ++i)
        ::SetWindowTextW(lines[i], Utf8ToWide(i < fit.lines.size() ? fit.lines[i] : "").c_str());
    const std::wstring whole = Utf8ToWide(fit.toolTip);
    for (HWND line : lines) {
        TOOLINFOW tool = StatusLineTool(m_hWnd, line, 0, whole.c_str());
        ::SendMessageW(m_hStatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ::ShowWindow(m_hStatusStop, state.bStopShown ? SW_SHOWNA : SW_HIDE);
    ::EnableWindow(m_hStatusStop, state.bStopEnabled ? TRUE : FALSE);
    for (HWND button : {m_hStatusOpen, m_hStatusShow})
        ::ShowWindow(button, state.bListButtonsShown ? SW_SHOWNA : SW_HIDE);
}

void MainSheet::OnStatusCommand(int id) {
    switch (id) {
        case IDC_STATUS_STOP:
            m_session.Stop();
            break;
        case IDC_STATUS_OPEN:
            m_session.OpenList();
            break;
        case IDC_STATUS_SHOW:
            m_session.ShowListInFolder();
            break;
        default:
            break;
    }
}

RECT MainSheet::TitleRect() const {
    RECT text = {};
    HWND tabs = PropSheet_GetTabControl(m_hWnd);
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    if (tabs == nullptr || ok == nullptr) return text;
    const RECT tabRect = WindowRectIn(m_hWnd, tabs);
    const RECT okRect = WindowRectIn(m_hWnd, ok);
    text.left = tabRect.left;
    text.top = okRect.top;
    text.right = okRect.left + 10;
    text.bottom = okRect.bottom;
    return text;
}

void MainSheet::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (!m_strTitle.empty()) {
        RECT text = TitleRect();
        const std::wstring title = Utf8ToWide(m_strTitle);
        ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldFont = ::SelectObject(dc, m_fontTitle);
        // A light copy a pixel right and below the dark one: engraved.
        RECT light = text;
        ::OffsetRect(&light, 1, 1);
        const COLORREF oldColor = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        ::DrawTextW(dc, title.c_str(), -1, &light, DT_SINGLELINE | DT_VCENTER);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
        ::DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
        ::SetTextColor(dc, oldColor);
        ::SelectObject(dc, oldFont);
    }
    ::EndPaint(m_hWnd, &paint);
}

LRESULT CALLBACK MainSheet::SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data) {
    auto* sheet = reinterpret_cast<MainSheet*>(data);
    switch (message) {
        case WM_PAINT:
            sheet->OnPaint();
            return 0;
        case kJobReport:
            sheet->m_session.TakeJobReports();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_EXIT && HIWORD(wParam) == BN_CLICKED) {
                if (!sheet->m_bBusy) sheet->End();
                return 0;
            }
            if (LOWORD(wParam) == IDC_CATALOG && HIWORD(wParam) == BN_CLICKED) {
                sheet->OpenCatalog();
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED &&
                (LOWORD(wParam) == IDC_STATUS_STOP || LOWORD(wParam) == IDC_STATUS_OPEN ||
                 LOWORD(wParam) == IDC_STATUS_SHOW)) {
                sheet->OnStatusCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_HELP:
            // F1 on any page, whatever has the focus; not with a modifier.
            if ((::GetKeyState(VK_SHIFT) | ::GetKeyState(VK_CONTROL) | ::GetKeyState(VK_MENU)) < 0)
                return TRUE;
            sheet->OpenManual();
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE && sheet->m_bBusy) return 0;
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(window, SheetProc, id);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

void MainSheet::RunMessageLoop() {
    MSG msg;
    while (!m_bEnded) {
        // A modeless sheet closed by its close box or Esc has no current
        // page any more.
        if (PropSheet_GetCurrentPageHwnd(m_hWnd) == nullptr) {
            End();
            break;
        }
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        if (!PropSheet_IsDialogMessage(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void MainSheet::End() {
    if (m_bEnded) return;
    m_bEnded = true;
    // Written while the window and the pages still exist, so that a failed
    // save is told over the window.
    m_session.End();
    m_hReports = nullptr;
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

void MainSheet::OpenCatalog() {
    // FolvexCatalog.exe lies beside this program.
    const std::string program = ModuleFolder() + kCatalogProgram;
    if (!Seam().StartProgram(program))
        AppMessageBox("The catalog window could not be started: " + program);
}

void MainSheet::EnableExit(bool bEnable) {
    m_bBusy = !bEnable;
    if (m_hExit != nullptr) ::EnableWindow(m_hExit, bEnable ? TRUE : FALSE);
    HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    if (menu != nullptr)
        ::EnableMenuItem(menu, SC_CLOSE,
                         static_cast<UINT>(MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_DISABLED)));
}

bool MainSheet::SetActivePage(int nPage) {
    return PropSheet_SetCurSel(m_hWnd, nullptr, nPage) != FALSE;
}

int MainSheet::GetActiveIndex() const {
    return PropSheet_HwndToIndex(m_hWnd, PropSheet_GetCurrentPageHwnd(m_hWnd));
}

HWND MainSheet::GetPage(int nPage) const { return PropSheet_IndexToHwnd(m_hWnd, nPage); }

void MainSheet::OpenManual() { m_session.OpenManual(); }

}  // namespace folvex::win32
