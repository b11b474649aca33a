// The catalog window on Windows, under Wine in code page 936, over a real
// SQLite catalog of two drives with Chinese names in a Chinese-named
// folder: typing searches, the filters and the order, the keyboard, open
// and copy, adding a drive with Stop, export and remove. Every modal window
// and the shell's "open" go to the recording seam; the test plays the user
// with window messages.

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "RecordingSeam.h"
#include "platform/Gb18030.h"
#include "platform/win32/WinText.h"
#include "support/CatalogFixture.h"
#include "support/TempDir.h"
#include "win32catalog/CatalogDialog.h"
#include "win32catalog/MapWindow.h"
#include "win32catalog/resource.h"

namespace folvex::win32 {
namespace {

using test::RecordingSeam;

std::string TextOf(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return WideToUtf8(text);
}

std::string CellOf(HWND list, int row, int column) {
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 1024;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return WideToUtf8(text);
}

int RowCount(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

class CatalogWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = m_tmp / "目录测试";
        folvex::test::MakeFolder(m_folder);
        m_db = m_folder + "\\目录.db";
        ASSERT_TRUE(folvex::test::MakeCatalogFixture(m_folder, m_db, m_fixture));
        CatalogDialog::Options options;
        options.db = m_db;
        m_window = std::make_unique<CatalogDialog>(options);
        ASSERT_NE(m_window->Create(), nullptr);
        ::SetForegroundWindow(m_window->Window());
        PumpUntil([this] { return !Model().ReadingDrives(); });
    }
    void TearDown() override {
        m_window.reset();
        Pump();
    }

    CatalogWindowModel& Model() { return m_window->Model(); }
    HWND Item(int id) { return m_window->Item(id); }

    void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (m_window && m_window->TranslateKeys(message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // Makes the window the active one. Wine activates a window through the
    // X server, late on a loaded machine or in a new prefix, and may not
    // at all until asked: asked again until it is.
    void ActivateWindow() {
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        do {
            ::SetForegroundWindow(m_window->Window());
            ::SetActiveWindow(m_window->Window());
            Pump();
            if (::GetActiveWindow() == m_window->Window() && ::GetFocus() != nullptr) return;
            ::Sleep(20);
        } while (::GetTickCount64() < deadline);
    }
    // Gives `control` the keyboard focus, its window made the active one
    // first: until then SetFocus leaves no window the focus.
    bool FocusOn(HWND control) {
        ActivateWindow();
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        do {
            ::SetFocus(control);
            Pump();
            if (::GetFocus() == control) return true;
            ActivateWindow();
        } while (::GetTickCount64() < deadline);
        return false;
    }
    // Presses `key` in `from`, given the focus first; again when the
    // activation went while the key was handled (then no window has the
    // focus).
    void KeyIn(HWND from, WPARAM key, bool control = false) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(FocusOn(from));
            Key(key, control);
            if (::GetFocus() != nullptr) return;
        }
    }
    void PumpUntil(const std::function<bool()>& done, ULONGLONG milliseconds = 60000) {
        const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
        while (!done() && ::GetTickCount64() < deadline) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            Pump();
        }
    }
    void Wait(ULONGLONG milliseconds) {
        PumpUntil([] { return false; }, milliseconds);
    }

    // A key as the user presses it in the focused control: through the
    // window's keys first, as the message loop hands it over.
    void Key(WPARAM key, bool control = false, bool shift = false) {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_CONTROL] = control ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        MSG message{};
        message.hwnd = ::GetFocus();
        message.message = WM_KEYDOWN;
        message.wParam = key;
        if (!m_window->TranslateKeys(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        Pump();
        state[VK_CONTROL] = 0;
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }

    // Typed into the search field, one WM_CHAR a character, then the
    // debounce pause and the search.
    void Type(const std::wstring& text) {
        HWND search = Item(IDC_SEARCH);
        ASSERT_TRUE(FocusOn(search));
        ::SendMessageW(search, EM_SETSEL, 0, -1);
        ::SendMessageW(search, WM_CHAR, VK_BACK, 0);
        for (const wchar_t c : text) ::SendMessageW(search, WM_CHAR, c, 0);
        // A loaded machine may fire the pause's timer late: the search is
        // waited for until it has started and ended.
        PumpUntil([this] { return !m_window->SearchPending() && !Model().Searching(); });
    }

    void Choose(int id, int index) {
        HWND combo = Item(id);
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(m_window->Window(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(combo));
        PumpUntil([this] { return !Model().Searching(); });
    }

    void Click(int id) {
        ASSERT_TRUE(::IsWindowEnabled(Item(id))) << id;
        ::SendMessageW(Item(id), BM_CLICK, 0, 0);
        Pump();
    }

    void WaitForJob() {
        PumpUntil([this] {
            return !Model().JobRunning() && !Model().ReadingDrives() && !Model().Searching();
        });
        ASSERT_FALSE(Model().JobRunning());
    }

    std::multiset<std::string> Shown() {
        std::multiset<std::string> shown;
        HWND hits = Item(IDC_HITS);
        for (int row = 0; row < RowCount(hits); ++row)
            shown.insert(CellOf(hits, row, 1) + "/" + CellOf(hits, row, 0));
        return shown;
    }
    std::vector<std::string> Order() {
        std::vector<std::string> shown;
        HWND hits = Item(IDC_HITS);
        for (int row = 0; row < RowCount(hits); ++row) shown.push_back(CellOf(hits, row, 0));
        return shown;
    }

    folvex::test::TempDir m_tmp;
    std::string m_folder;
    std::string m_db;
    folvex::test::CatalogFixture m_fixture;
    RecordingSeam m_seam;
    std::unique_ptr<CatalogDialog> m_window;
};

TEST_F(CatalogWindowTest, TypingSearchesAndTheListShowsEachColumn) {
    // The search field has the focus once the window is active.
    ActivateWindow();
    EXPECT_EQ(::GetFocus(), Item(IDC_SEARCH));
    Type(L"家福");
    EXPECT_EQ(Shown(), (std::multiset<std::string>{"备份盘/全家福.jpg", "相机卡/全家福.jpg"}));
    EXPECT_EQ(TextOf(Item(IDC_COUNT)), "2 hits");
    Type(L"IMG_0");
    ASSERT_EQ(RowCount(Item(IDC_HITS)), 1);
    EXPECT_EQ(CellOf(Item(IDC_HITS), 0, 2), m_fixture.card + "\\DCIM");
    EXPECT_EQ(CellOf(Item(IDC_HITS), 0, 3), "1.2K");
    // Esc in the search field empties it; the list says what to do. The
    // field is given the focus again: on the display the test programs
    // share, another program's window may have taken the activation.
    ASSERT_TRUE(FocusOn(Item(IDC_SEARCH)));
    ASSERT_EQ(::GetFocus(), Item(IDC_SEARCH));
    Key(VK_ESCAPE);
    EXPECT_EQ(TextOf(Item(IDC_SEARCH)), "");
    PumpUntil([this] { return !m_window->SearchPending() && RowCount(Item(IDC_HITS)) == 0; });
    EXPECT_EQ(TextOf(Item(IDC_COUNT)), "Type a part of a name to search every drive");
}

TEST_F(CatalogWindowTest, FiltersAndColumnOrder) {
    Choose(IDC_TYPE_FILTER, static_cast<int>(CatalogTypeFilter::pictures));
    EXPECT_EQ(Shown(), (std::multiset<std::string>{"备份盘/全家福.jpg", "相机卡/全家福.jpg",
                                                   "相机卡/IMG_0001.JPG"}));
    HWND drive = Item(IDC_DRIVE_FILTER);
    ASSERT_EQ(::SendMessageW(drive, CB_GETCOUNT, 0, 0), 3);
    Choose(IDC_DRIVE_FILTER, 2);
    EXPECT_EQ(Shown(), (std::multiset<std::string>{"相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}));
    // The list's notice of a click on "Size", twice.
    NMLISTVIEW click{};
    click.hdr.hwndFrom = Item(IDC_HITS);
    click.hdr.idFrom = IDC_HITS;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 3;
    ::SendMessageW(m_window->Window(), WM_NOTIFY, IDC_HITS, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Order(), (std::vector<std::string>{"IMG_0001.JPG", "全家福.jpg"}));
    ::SendMessageW(m_window->Window(), WM_NOTIFY, IDC_HITS, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Order(), (std::vector<std::string>{"全家福.jpg", "IMG_0001.JPG"}));
    HWND header = reinterpret_cast<HWND>(::SendMessageW(Item(IDC_HITS), LVM_GETHEADER, 0, 0));
    HDITEMW column{};
    column.mask = HDI_FORMAT;
    ::SendMessageW(header, HDM_GETITEMW, 3, reinterpret_cast<LPARAM>(&column));
    EXPECT_TRUE(column.fmt & HDF_SORTDOWN);
    // With folders the size does not apply.
    Choose(IDC_TYPE_FILTER, static_cast<int>(CatalogTypeFilter::folders));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_SIZE_FILTER)));
}

TEST_F(CatalogWindowTest, TabGoesThroughTheControlsInOrder) {
    // Each step from where the one before left the focus, given again: on
    // a shared Wine desktop another window may take the activation, before
    // a key or while it is handled (then no window has the focus, and the
    // step is taken again).
    int previous = IDC_SEARCH;
    for (const int id :
         {IDC_SIZE_FILTER, IDC_DATE_FILTER, IDC_TYPE_FILTER, IDC_DRIVE_FILTER, IDC_HITS, IDC_DRIVES,
          IDC_ADD_DRIVE, IDC_UPDATE_DRIVE, IDC_REMOVE_DRIVE, IDC_EXPORT_LIST, IDC_EXPORT_HTML}) {
        KeyIn(Item(previous), VK_TAB);
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), id) << "Tab from " << previous;
        previous = id;
    }
    // Ctrl+F comes back to the search field.
    KeyIn(Item(previous), 'F', true);
    EXPECT_EQ(::GetFocus(), Item(IDC_SEARCH));
}

// Each Alt+letter reaches one control: no two of the template's texts share
// one.
TEST_F(CatalogWindowTest, EveryMnemonicIsTheOnlyOneOfItsLetter) {
    std::map<wchar_t, std::string> seen;
    for (HWND child = ::GetWindow(m_window->Window(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        ::GetWindowTextW(child, text, 256);
        const std::wstring line = text;
        const auto at = line.find(L'&');
        if (at == std::wstring::npos || at + 1 >= line.size()) continue;
        const wchar_t c = static_cast<wchar_t>(::towlower(line[at + 1]));
        const auto [where, fresh] = seen.emplace(c, WideToUtf8(line));
        EXPECT_TRUE(fresh) << where->second << " and " << WideToUtf8(line);
    }
    EXPECT_GE(seen.size(), 12u);
}

TEST_F(CatalogWindowTest, EnterOpensTheFolderOrSaysWhichDriveToInsertAndCopies) {
    Type(L"IMG");
    ASSERT_EQ(RowCount(Item(IDC_HITS)), 1);
    ASSERT_TRUE(FocusOn(Item(IDC_HITS)));
    Key(VK_RETURN);
    auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, m_fixture.card + "\\DCIM");
    Key('C', true, true);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    std::string copied;
    if (data != nullptr) {
        copied = WideToUtf8(static_cast<const wchar_t*>(::GlobalLock(data)));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    EXPECT_EQ(copied, m_fixture.card + "\\DCIM\\IMG_0001.JPG");

    // The card taken away: Enter says which drive to insert and opens nothing.
    std::filesystem::rename(Utf8ToWide(m_fixture.card), Utf8ToWide(m_folder + "\\别处"));
    Model().RefreshDrives();
    PumpUntil([this] { return !Model().ReadingDrives(); });
    EXPECT_EQ(CellOf(Item(IDC_DRIVES), 1, 3), "Not connected");
    m_seam.Clear();
    ASSERT_TRUE(FocusOn(Item(IDC_HITS)));
    Key(VK_RETURN);
    EXPECT_TRUE(m_seam.RequestsOf(RecordingSeam::Request::shellOpen).empty());
    const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Insert the drive \"相机卡\" to open IMG_0001.JPG.", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

// The window answers while a drive is added: the search runs, Stop stops.
TEST_F(CatalogWindowTest, AddDriveShowsProgressAndStops) {
    const std::string big = m_folder + "\\大盘";
    for (int i = 0; i < 600; ++i)
        folvex::test::MakeFolder(big + "\\文件夹" + std::to_string(i / 30) + "\\子" +
                                 std::to_string(i));
    m_seam.AnswerFolder(big);
    Click(IDC_ADD_DRIVE);
    EXPECT_TRUE(Model().JobRunning());
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_STOP)));
    EXPECT_TRUE(::IsWindowVisible(Item(IDC_PROGRESS)));
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_ADD_DRIVE)));
    Click(IDC_STOP);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_STOP)));
    WaitForJob();
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_STOP)));
    EXPECT_TRUE(m_seam.RequestsOf(RecordingSeam::Request::messageBox).empty())
        << "a stop asked for is no failure to announce";
    EXPECT_EQ(RowCount(Item(IDC_DRIVES)), 2);

    m_seam.AnswerFolder(big);
    Key('N', true);
    Type(L"家福");
    EXPECT_EQ(Model().Hits().size(), 2u);
    WaitForJob();
    EXPECT_FALSE(Model().Job().failed) << Model().Job().text;
    EXPECT_EQ(RowCount(Item(IDC_DRIVES)), 3);
    EXPECT_NE(TextOf(Item(IDC_JOB_TEXT)).find("done"), std::string::npos);

    // A folder that is not there: the message says so.
    m_seam.AnswerFolder(m_folder + "\\没有这个");
    Click(IDC_ADD_DRIVE);
    WaitForJob();
    const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("not a folder that can be listed"), std::string::npos);
}

TEST_F(CatalogWindowTest, ExportsTheHitsAndRemovesADrive) {
    Type(L"家福");
    const std::string list = m_folder + "\\搜索清单.txt";
    m_seam.AnswerSaveAs(list);
    Key('E', true);
    WaitForJob();
    std::string name;
    AppendGb18030(name, "全家福.jpg");
    EXPECT_NE(folvex::test::ReadFile(list).find(name + "\r\n"), std::string::npos);

    ASSERT_TRUE(FocusOn(Item(IDC_DRIVES)));
    m_seam.AnswerMessageBox(IDNO);
    Key(VK_DELETE);
    EXPECT_EQ(RowCount(Item(IDC_DRIVES)), 2);
    m_seam.AnswerMessageBox(IDYES);
    Click(IDC_REMOVE_DRIVE);
    WaitForJob();
    ASSERT_EQ(RowCount(Item(IDC_DRIVES)), 1);
    EXPECT_EQ(CellOf(Item(IDC_DRIVES), 0, 0), "相机卡");
    EXPECT_EQ(Model().Hits().size(), 1u) << "the search is run again";
}

TEST_F(CatalogWindowTest, TheMapShowsTheChosenDriveAndAClickGoesDown) {
    Click(IDC_SHOW_MAP);
    ASSERT_NE(m_window->Map(), nullptr);
    HWND map = m_window->Map()->Window();
    ASSERT_NE(map, nullptr);
    PumpUntil([this] { return !Model().ReadingMap(); });
    ASSERT_NE(Model().Map(), nullptr) << Model().MapText();
    EXPECT_EQ(TextOf(map), "Map of 备份盘");
    EXPECT_EQ(Model().MapText(), "备份盘 – 7.3MiB");
    const CatalogSizeTree& tree = *Model().Map();
    const MapRect* photos = nullptr;
    for (const MapRect& rect : m_window->Map()->Rects()) {
        if (rect.depth == 1 && tree.At(rect.node).name == "照片") photos = &rect;
    }
    ASSERT_NE(photos, nullptr);
    const int x = static_cast<int>(photos->x + photos->w / 2);
    const int y = static_cast<int>(photos->y + photos->h / 2) + m_window->Map()->MapTop();
    ::SendMessageW(map, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
    EXPECT_EQ(Model().MapText(), "备份盘 › 照片 – 2.3MiB");
    ::SendMessageW(map, WM_KEYDOWN, VK_BACK, 0);
    Pump();
    EXPECT_EQ(Model().MapText(), "备份盘 – 7.3MiB");

    // Ctrl+E in the map's window exports it.
    const std::string page = m_folder + "\\备份盘地图.html";
    m_seam.AnswerSaveAs(page);
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    ::SetKeyboardState(state);
    ::SendMessageW(map, WM_KEYDOWN, 'E', 0);
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
    WaitForJob();
    EXPECT_NE(folvex::test::ReadFile(page).find("\"全家福.jpg\""), std::string::npos);

    // Another drive chosen below: its map.
    ASSERT_TRUE(FocusOn(Item(IDC_DRIVES)));
    ListView_SetItemState(Item(IDC_DRIVES), 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    PumpUntil([this] { return !Model().ReadingMap(); });
    EXPECT_EQ(Model().MapText(), "相机卡 – 2.3MiB");
    ::SendMessageW(map, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_EQ(m_window->Map()->Window(), nullptr);
}

}  // namespace
}  // namespace folvex::win32
