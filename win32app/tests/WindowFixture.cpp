/*
 * Drives the real main sheet from a test by window messages, with its files in a scratch folder.
 * SetUp only fixes the settings path, so a test may write that file before Open builds the sheet.
 * Helpers that act on a control find it through Item, send it messages and then call Pump, so
 * posted follow-up work is served before the test looks at the result. TearDown ends the sheet and
 * empties the queue.
 */
#include "WindowFixture.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/win32/WinText.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    // The process id keeps parallel runs apart and the counter keeps folders within one run apart:
    // process 412 gets names ending in 412-1, then 412-2.
    static int counter = 0;
    m_path =
        fs::temp_directory_path() / (L"folvex-window-" + std::to_wstring(::GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(++counter));
    fs::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // The error_code overload reports failure without throwing, which a destructor must not do; a
    // file still held open just leaves the folder behind.
    fs::remove_all(m_path, error);
}

std::string ScratchFolder::operator/(const std::string& name) const {
    return WideToUtf8((m_path / Wide(name)).wstring());
}

std::string ScratchFolder::Name() const { return WideToUtf8(m_path.wstring()); }

// Going through UTF-16 keeps non-ASCII names intact whatever the narrow code page is.
fs::path Wide(const std::string& utf8) { return fs::path(Utf8ToWide(utf8)); }

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(Wide(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(Wide(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void WindowTest::SetUp() { m_settingsPath = m_dir / "Folvex.cfg"; }

void WindowTest::TearDown() {
    if (m_sheet && !m_sheet->HasEnded()) m_sheet->End();
    // The sheet goes before the last Pump, which then dispatches leftovers plainly; the queue
    // belongs to the thread, so they would otherwise reach the next test.
    m_sheet.reset();
    Pump();
}

void WindowTest::Open() {
    MainSheet::Options options;
    options.settingsPath = m_settingsPath;
    options.systemVersion = [](std::string& text) {
        text += "Microsoft Windows XP Professional Service Pack 2 (Build 2600)\n";
        return true;
    };
    // Hidden: the messages and the focus work the same, and Wine destroys a
    // hidden window at once where a shown one costs it two seconds.
    options.bVisible = false;
    options.folderSource = m_folderSource;
    m_sheet = std::make_unique<MainSheet>(options);
    // A failed ASSERT returns from this helper only; the calling test runs on unless it checks for
    // a fatal failure.
    ASSERT_NE(m_sheet->Create(), nullptr);
    Pump();
}

void WindowTest::Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message the sheet has handled is already dispatched, so it must not be dispatched
        // again below. Without a sheet, all messages take the plain route.
        if (m_sheet && m_sheet->Window() != nullptr &&
            PropSheet_IsDialogMessage(m_sheet->Window(), &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

HWND WindowTest::ShowPage(int nPage) {
    m_sheet->SetActivePage(nPage);
    Pump();
    return m_sheet->GetPage(nPage);
}

HWND WindowTest::Item(int nPage, int id) {
    HWND page = m_sheet->GetPage(nPage);
    // Even reading a control's text or state can therefore change the active page.
    if (page == nullptr || m_sheet->GetActiveIndex() != nPage) page = ShowPage(nPage);
    return ::GetDlgItem(page, id);
}

std::string WindowTest::Text(int nPage, int id) {
    HWND control = Item(nPage, id);
    const int length = ::GetWindowTextLengthW(control);
    // The extra place is for the terminating null: "abc" needs 4, and the resize to the returned
    // count, 3, drops it again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return WideToUtf8(text);
}

void WindowTest::Type(int nPage, int id, const std::string& text) {
    HWND control = Item(nPage, id);
    ::SetFocus(control);
    // As typing or pasting does it: the whole text replaced, the edit's
    // notifications sent (WM_SETTEXT sends none from a multi-line edit).
    ::SendMessageW(control, EM_SETSEL, 0, -1);
    ::SendMessageW(control, EM_REPLACESEL, TRUE,
                   reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
    Pump();
}

void WindowTest::TypeChars(int nPage, int id, const std::wstring& chars) {
    HWND control = Item(nPage, id);
    ::SetFocus(control);
    // The characters go in at the caret or over the selection; unlike Type, nothing selects the
    // old text first.
    for (wchar_t c : chars) ::SendMessageW(control, WM_CHAR, c, 1);
    Pump();
}

void WindowTest::Click(int nPage, int id) {
    HWND button = Item(nPage, id);
    ASSERT_TRUE(::IsWindowEnabled(button)) << "control " << id << " is disabled";
    ::SendMessageW(button, BM_CLICK, 0, 0);
    Pump();
}

std::string WindowTest::StatusText() { return m_sheet->Status().text; }

void WindowTest::MakeList() {
    Click(MainSheet::pageMake, IDC_MAKE_LIST);
    WaitForListJob();
}

void WindowTest::PumpUntil(const std::function<bool()>& done) {
    // The job's reports arrive as posted messages; a minute is far more
    // than any test's tree needs.
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    // The 50 ms limit on the wait has `done` asked again even when no message arrives.
    while (!done() && ::GetTickCount64() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
}

void WindowTest::WaitForListJob() {
    // An enabled Exit counts as the job's end, so a started job must have disabled it before this
    // is called.
    PumpUntil([this] { return m_sheet->IsExitEnabled(); });
    // PumpUntil returns the same way after a timeout, hence the second look.
    ASSERT_TRUE(m_sheet->IsExitEnabled()) << "the list job did not end";
}

void WindowTest::ChooseInCombo(int nPage, int id, int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is told by hand, as after a user's
    // choice. The index counts from 0.
    HWND combo = Item(nPage, id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(::GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
    Pump();
}

void WindowTest::ChooseInList(int nPage, int id, int index) {
    // LB_SETCURSEL is equally silent, so LBN_SELCHANGE is sent by hand too.
    HWND list = Item(nPage, id);
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list));
    Pump();
}

bool WindowTest::IsEnabled(int nPage, int id) { return ::IsWindowEnabled(Item(nPage, id)) != 0; }

std::vector<std::string> WindowTest::Messages() const {
    std::vector<std::string> texts;
    for (const auto& request : m_seam.RequestsOf(RecordingSeam::Request::messageBox))
        texts.push_back(request.text);
    return texts;
}

}  // namespace folvex::win32::test

namespace folvex::win32::test {
// Works like Text but takes a handle, so it switches no page and also suits windows that are not
// page controls.
std::string WindowTextOf(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return WideToUtf8(text);
}
}  // namespace folvex::win32::test
