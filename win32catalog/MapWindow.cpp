/*
 * Shows the model's size tree as coloured rectangles and turns clicks and keys into steps in and
 * out of its folders. Show makes the window, measures the font and ends in MapChanged, which sets
 * the title, has Layout fill m_rects and asks for a repaint. Painting and clicks both read
 * m_rects, whose y counts from m_top, not from the top of the window. The rectangles name nodes of
 * the model's tree: once that tree has changed, MapChanged must run before the next paint or
 * click.
 */
#include "win32catalog/MapWindow.h"

#include "platform/win32/WinText.h"
#include "sheet/CatalogWindowModel.h"
#include "win32app/DialogSeam.h"

namespace folvex::win32 {

namespace {

constexpr wchar_t kClassName[] = L"FolvexCatalogMap";

// KindColour has red in the highest of its three bytes, a COLORREF in the lowest: 0x336699 becomes
// 0x996633.
COLORREF ColourOf(CatalogFileKind kind) {
    const unsigned rgb = KindColour(kind);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

COLORREF Darker(COLORREF colour) {
    return RGB(GetRValue(colour) * 3 / 4, GetGValue(colour) * 3 / 4, GetBValue(colour) * 3 / 4);
}

void RegisterOnce(HINSTANCE instance) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    // Messages sent during CreateWindowExW go here, as the window has no MapWindow pointer yet;
    // Show stores that pointer first and only then puts WindowProc in place.
    type.lpfnWndProc = &DefWindowProcW;
    type.hInstance = instance;
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kClassName;
    // Stays false after a failure, so the next Show tries again.
    registered = ::RegisterClassExW(&type) != 0;
}

}  // namespace

MapWindow::~MapWindow() {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

HWND MapWindow::Show(HWND owner, HFONT font) {
    if (m_hWnd == nullptr) {
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        RegisterOnce(instance);
        // Borrowed: nothing here deletes the font, so it must outlive the window.
        m_font = font;
        m_hWnd = ::CreateWindowExW(0, kClassName, L"Map", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                   CW_USEDEFAULT, 720, 480, owner, nullptr, instance, nullptr);
        if (m_hWnd == nullptr) return nullptr;
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
        HDC dc = ::GetDC(m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, m_font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        m_lineHeight = metrics.tmHeight;
        m_top = m_lineHeight + 8;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    MapChanged();
    return m_hWnd;
}

LRESULT CALLBACK MapWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MapWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT MapWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_LBUTTONDOWN: {
            const CatalogSizeTree* map = m_model.Map();
            // The coordinates are signed 16-bit values: 0xFFFE is -2, not 65534. With m_top at 24,
            // a click at y 100 is at 76 in the map.
            const double x = static_cast<short>(LOWORD(lParam));
            const double y = static_cast<short>(HIWORD(lParam)) - m_top;
            if (map != nullptr) {
                if (const auto folder = FolderAt(*map, m_rects, x, y))
                    m_model.EnterMapFolder(*folder);
            }
            return 0;
        }
        case WM_RBUTTONDOWN:
            m_model.MapUp();
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_BACK) m_model.MapUp();
            if (wParam == VK_ESCAPE) ::DestroyWindow(m_hWnd);
            if (wParam == 'E' && (::GetKeyState(VK_CONTROL) & 0x8000)) ExportMap();
            return 0;
        // Comes however the window was closed. Clearing the handle lets Show make a new window and
        // keeps MapChanged and the destructor off the dead one; the default procedure still needs
        // the copy.
        case WM_NCDESTROY: {
            HWND window = m_hWnd;
            m_hWnd = nullptr;
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
}

void MapWindow::MapChanged() {
    if (m_hWnd == nullptr) return;
    const CatalogDriveRow* drive = m_model.DriveById(m_model.MapDrive());
    ::SetWindowTextW(
        m_hWnd,
        Utf8ToWide("Map of " + (drive ? drive->record.label : std::string("a drive"))).c_str());
    Layout();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void MapWindow::Layout() {
    // Emptied before the checks, so that no rectangle of an earlier tree is left when there is no
    // map.
    m_rects.clear();
    const CatalogSizeTree* map = m_model.Map();
    if (m_hWnd == nullptr || map == nullptr) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    MapLayoutOptions options;
    options.header = m_lineHeight + 2;
    m_rects = LayoutMap(*map, m_model.MapFolder(), client.right, client.bottom - m_top, options);
}

void MapWindow::OnPaint() {
    PAINTSTRUCT paint;
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Drawn off screen first, so that the map does not flicker.
    HDC dc = ::CreateCompatibleDC(target);
    // Made from the target, since a new memory DC holds a monochrome bitmap and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    RECT line = {6, 4, client.right - 6, m_top};
    const std::wstring text = Utf8ToWide(m_model.MapText());
    ::DrawTextW(dc, text.c_str(), -1, &line,
                DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    const CatalogSizeTree* map = m_model.Map();
    if (map != nullptr) {
        HBRUSH border = ::GetSysColorBrush(COLOR_WINDOW);
        for (const MapRect& r : m_rects) {
            const CatalogSizeTree::Node& node = map->At(r.node);
            // The right edge is cut from the sum, not from the width, so neighbours meet: x 10.6
            // and w 5.7 end at 16, where the next box begins; 10 + 5 would leave a gap.
            RECT box = {static_cast<LONG>(r.x), static_cast<LONG>(r.y) + m_top,
                        static_cast<LONG>(r.x + r.w), static_cast<LONG>(r.y + r.h) + m_top};
            COLORREF colour = ColourOf(node.kind);
            if (r.depth == 1 && node.folder) colour = Darker(colour);
            HBRUSH fill = ::CreateSolidBrush(colour);
            ::FillRect(dc, &box, fill);
            ::DeleteObject(fill);
            ::FrameRect(dc, &box, border);
            // The label gives up 3 pixels on each side, so a name has at least 34 to show in.
            if (r.depth == 1 && r.w > 40 && r.h > m_lineHeight) {
                RECT label = {box.left + 3, box.top + 1, box.right - 3, box.top + m_lineHeight + 1};
                ::SetTextColor(dc, RGB(255, 255, 255));
                const std::wstring name = Utf8ToWide(node.name);
                ::DrawTextW(dc, name.c_str(), -1, &label,
                            DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            }
        }
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &paint);
}

void MapWindow::ExportMap() {
    const CatalogDriveRow* drive = m_model.DriveById(m_model.MapDrive());
    if (m_model.Map() == nullptr || m_model.JobRunning() || drive == nullptr) return;
    SaveAsRequest request;
    request.owner = m_hWnd;
    request.title = "Export the map as an HTML page";
    // A suggestion at first; after SaveAs the same field holds the path chosen, which goes to the
    // model.
    request.fileName = drive->record.label + " map.html";
    request.defaultExt = "html";
    request.filter = "HTML pages (*.html;*.htm)|*.html;*.htm||";
    request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!Seam().SaveAs(request)) return;
    m_model.ExportMap(request.fileName);
}

}  // namespace folvex::win32
