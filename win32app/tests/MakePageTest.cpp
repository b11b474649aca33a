// The Make page driven with window messages: the checks of "Make list" and
// their messages, the error labels, the derived path, the levels, the two
// Browse dialogs, the overwrite question and a failed open.
#include "WindowFixture.h"
#include "platform/win32/WinText.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "tests/gui/GatedDiskSource.h"
#include "win32app/DialogSeam.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

constexpr int kMake = MainSheet::pageMake;

class MakePageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_tree = m_dir / "tree";
        std::filesystem::create_directories(Wide(m_tree) / L"sub");
        WriteFile(m_tree + "\\a.txt", "a");
    }
    // The list path is the user's: "Use default " off.
    void OwnListPath() {
        if (::IsDlgButtonChecked(m_sheet->GetPage(kMake), IDC_USE_DEFAULT) == BST_CHECKED)
            Click(kMake, IDC_USE_DEFAULT);
    }
    HWND Focus() const { return ::GetFocus(); }
    // The window opened on the tree, every file listed into the list path
    // returned.
    std::string OpenOnTree() {
        Open();
        OwnListPath();
        const std::string list = m_dir / "list.txt";
        Type(kMake, IDC_FOLDER, m_tree);
        Type(kMake, IDC_LIST_PATH, list);
        ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
        return list;
    }

    std::string m_tree;
};

struct CheckCase {
    const char* name;
    const char* folder;  // "<tree>" and "<dir>" stand for the fixture's folders
    const char* listPath;
    int rule;
    const char* message;
    int focus;
    bool bSelectAll;
};

std::string Expand(const std::string& text, const std::string& tree, const std::string& dir) {
    std::string out = text;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"<tree>", tree}, {"<dir>", dir}}) {
        const std::size_t at = out.find(key);
        if (at != std::string::npos) out.replace(at, key.size(), value);
    }
    return out;
}

const CheckCase kChecks[] = {
    {"BothEmptyNamesTheFolderFirst", "", "", -1, "Please select a folder first.", IDC_BROWSE_FOLDER,
     false},
    {"NoListPath", "<tree>", "", 0, "Please specify the list file path and name.", IDC_BROWSE_LIST,
     false},
    {"FolderOnNoDrive", "Q:\\nowhere", "<dir>\\l.txt", 0, "Invalid path!", IDC_FOLDER, true},
    {"RelativeFolder", "tree", "<dir>\\l.txt", 0, "Invalid path!", IDC_FOLDER, true},
    {"ListPathOnNoDrive", "<tree>", "Q:\\l.txt", 0, "Invalid file path!", IDC_LIST_PATH, true},
    {"NoRule", "<tree>", "<dir>\\l.txt", -1, "Please select a rule first.", IDC_RULE_COMBO, false},
    {"MissingFolder", "<dir>\\missing", "<dir>\\l.txt", 1, "The folder does not exists.",
     IDC_FOLDER, true},
};

class MakeListCheckTest : public MakePageTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MakeListCheckTest, FirstFailedCheckIsToldAndFocused) {
    const CheckCase& c = GetParam();
    Open();
    OwnListPath();
    Type(kMake, IDC_FOLDER, Expand(c.folder, m_tree, m_dir.Name()));
    const std::string listPath = Expand(c.listPath, m_tree, m_dir.Name());
    Type(kMake, IDC_LIST_PATH, listPath);
    if (c.rule >= 0) ChooseInCombo(kMake, IDC_RULE_COMBO, c.rule);
    m_seam.Clear();

    MakeList();

    const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, ApplicationName());
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(::GetDlgCtrlID(Focus()), c.focus);
    if (c.bSelectAll) {
        DWORD start = 0, end = 0;
        ::SendMessageW(Focus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(::GetWindowTextLengthW(Focus())));
    }
    if (!listPath.empty() && listPath.find("Q:") != 0) {
        EXPECT_FALSE(std::filesystem::exists(Wide(listPath)));
    }
    EXPECT_TRUE(IsEnabled(kMake, IDC_MAKE_LIST));
    EXPECT_TRUE(m_sheet->IsExitEnabled());
}

INSTANTIATE_TEST_SUITE_P(Checks, MakeListCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MakePageTest, ErrorLabelsFollowTheTyping) {
    Open();
    OwnListPath();
    const struct {
        int edit;
        const char* text;
        int label;
        const char* shown;
    } rows[] = {
        {IDC_FOLDER, "Q:\\x", IDC_FOLDER_ERROR, "Illegal path name!"},
        {IDC_FOLDER, "relative", IDC_FOLDER_ERROR, "Illegal path name!"},
        {IDC_FOLDER, "", IDC_FOLDER_ERROR, ""},
        {IDC_FOLDER, "C:\\", IDC_FOLDER_ERROR, ""},
        {IDC_LIST_PATH, "C:\\a\\\\b.txt", IDC_PATH_ERROR, "Illegal path name!"},
        {IDC_LIST_PATH, "", IDC_PATH_ERROR, ""},
        {IDC_LIST_PATH, "C:\\l.txt", IDC_PATH_ERROR, ""},
    };
    for (const auto& row : rows) {
        Type(kMake, row.edit, row.text);
        EXPECT_EQ(Text(kMake, row.label), row.shown) << row.text;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MakePageTest, UseDefaultDerivesTheListPathFromFolderAndRule) {
    Open();
    ASSERT_EQ(::IsDlgButtonChecked(m_sheet->GetPage(kMake), IDC_USE_DEFAULT), BST_CHECKED);
    HWND listPath = Item(kMake, IDC_LIST_PATH);
    EXPECT_NE(::GetWindowLongPtrW(listPath, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_FALSE(IsEnabled(kMake, IDC_BROWSE_LIST));

    ChooseInCombo(kMake, IDC_RULE_COMBO, 1);
    Type(kMake, IDC_FOLDER, m_tree);
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), m_tree + "_List[Dirs Only].txt");
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), m_tree + "_List[All Dirs and Files].txt");

    // Switched off, the derived path stays and is the user's to change.
    Click(kMake, IDC_USE_DEFAULT);
    EXPECT_EQ(::GetWindowLongPtrW(listPath, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_TRUE(IsEnabled(kMake, IDC_BROWSE_LIST));
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), m_tree + "_List[All Dirs and Files].txt");
    Type(kMake, IDC_FOLDER, m_tree + "\\sub");
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), m_tree + "_List[All Dirs and Files].txt");
}

TEST_F(MakePageTest, LevelsFollowTheRadioButtonsAndTheArrows) {
    Open();
    EXPECT_FALSE(IsEnabled(kMake, IDC_LEVELS));
    EXPECT_FALSE(IsEnabled(kMake, IDC_LEVELS_SPIN));
    Click(kMake, IDC_LIMITED_LEVELS);
    EXPECT_TRUE(IsEnabled(kMake, IDC_LEVELS));
    EXPECT_TRUE(IsEnabled(kMake, IDC_LEVELS_SPIN));
    HWND spin = Item(kMake, IDC_LEVELS_SPIN);
    int low = 0, high = 0;
    ::SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                   reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 10);
    // The arrows moved to 3.
    ::SendMessageW(spin, UDM_SETPOS32, 0, 3);
    ::SendMessageW(m_sheet->GetPage(kMake), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3),
                   reinterpret_cast<LPARAM>(spin));
    Pump();
    EXPECT_EQ(Text(kMake, IDC_LEVELS), "3");
    // The up arrow key in the level field moves the control, which tells
    // the page.
    HWND levels = Item(kMake, IDC_LEVELS);
    ::SetFocus(levels);
    ::SendMessageW(levels, WM_KEYDOWN, VK_UP, 0);
    ::SendMessageW(levels, WM_KEYUP, VK_UP, 0);
    Pump();
    EXPECT_EQ(Text(kMake, IDC_LEVELS), "4");
    EXPECT_EQ(m_sheet->Data().GetMakeData().m_nLevels, 4);
    Click(kMake, IDC_ALL_LEVELS);
    EXPECT_FALSE(IsEnabled(kMake, IDC_LEVELS));
    EXPECT_EQ(Text(kMake, IDC_LEVELS), "4");
    EXPECT_EQ(m_sheet->Data().GetMakeData().m_nLevelMode, 0);
}

TEST_F(MakePageTest, BrowseDialogsAsTheSystemShowsThem) {
    Open();
    Type(kMake, IDC_FOLDER, m_tree);
    m_seam.Clear();
    m_seam.AnswerFolder(m_tree + "\\sub");
    Click(kMake, IDC_BROWSE_FOLDER);
    auto pickers = m_seam.RequestsOf(RecordingSeam::Request::browseFolder);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0].text, "Select the destination folder");
    EXPECT_EQ(pickers[0].type, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
    EXPECT_EQ(pickers[0].fileName, m_tree);
    EXPECT_EQ(pickers[0].statusText, m_tree);
    EXPECT_EQ(Text(kMake, IDC_FOLDER), m_tree + "\\sub");

    // Cancelled: nothing changes.
    Click(kMake, IDC_BROWSE_FOLDER);
    EXPECT_EQ(Text(kMake, IDC_FOLDER), m_tree + "\\sub");

    OwnListPath();
    Type(kMake, IDC_LIST_PATH, m_dir / "notes.doc");
    m_seam.Clear();
    m_seam.AnswerSaveAs(m_dir / "LIST.TXT");
    Click(kMake, IDC_BROWSE_LIST);
    const auto saves = m_seam.RequestsOf(RecordingSeam::Request::saveAs);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].text, "Chose the path and name that the list file should be saved.");
    EXPECT_EQ(saves[0].fileName, (m_dir / "notes.doc") + ".txt");
    EXPECT_EQ(saves[0].defaultExt, "txt");
    EXPECT_EQ(saves[0].filter, "Text Files (*.txt)|*.txt||");
    EXPECT_EQ(saves[0].type, 0x24004u);
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), (m_dir / "LIST.TXT") + ".txt");
}

TEST_F(MakePageTest, OverwriteQuestionNoLeavesTheFileYesReplacesIt) {
    Open();
    OwnListPath();
    const std::string list = m_dir / "list.txt";
    WriteFile(list, "old");
    Type(kMake, IDC_FOLDER, m_tree);
    Type(kMake, IDC_LIST_PATH, list);
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    m_seam.Clear();

    m_seam.AnswerMessageBox(IDNO);
    MakeList();
    auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file " + list + " already exists.\n\nOverwrite it?");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(ReadFile(list), "old");
    EXPECT_TRUE(IsEnabled(kMake, IDC_MAKE_LIST));
    EXPECT_TRUE(m_sheet->IsExitEnabled());

    m_seam.Clear();
    m_seam.AnswerMessageBox(IDYES);
    MakeList();
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(ReadFile(list).rfind("This file was created on ", 0), 0u);
    EXPECT_TRUE(IsEnabled(kMake, IDC_MAKE_LIST));
    EXPECT_TRUE(m_sheet->IsExitEnabled());
    // The application's icon is back after the job.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_sheet->Window(), WM_GETICON, ICON_BIG, 0)),
              m_sheet->AppIcon());
}

TEST_F(MakePageTest, FailedOpenHandsTheListPathBackToTheUser) {
    Open();
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    Type(kMake, IDC_FOLDER, m_tree);
    const std::string derived = Text(kMake, IDC_LIST_PATH);
    // The derived file's name is taken by a folder: the overwrite question,
    // then the open fails.
    std::filesystem::create_directories(Wide(derived));
    m_seam.Clear();
    m_seam.AnswerMessageBox(IDYES);
    MakeList();
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[1].empty());
    EXPECT_EQ(::IsDlgButtonChecked(m_sheet->GetPage(kMake), IDC_USE_DEFAULT), BST_UNCHECKED);
    EXPECT_TRUE(IsEnabled(kMake, IDC_BROWSE_LIST));
    HWND listPath = Item(kMake, IDC_LIST_PATH);
    EXPECT_EQ(::GetWindowLongPtrW(listPath, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(Focus(), listPath);
    EXPECT_EQ(Text(kMake, IDC_LIST_PATH), derived);
    EXPECT_TRUE(m_sheet->IsExitEnabled());
    EXPECT_EQ(StatusText().rfind("No list written: ", 0), 0u) << StatusText();
}

// The path fields refuse typed characters no path may hold, but not the
// backslash and the colon; pasted text is not filtered.
TEST_F(MakePageTest, PathFieldsDropForbiddenTypedCharacters) {
    Open();
    TypeChars(kMake, IDC_FOLDER, L"a?b*c\"<>|/d:\\x");
    EXPECT_EQ(Text(kMake, IDC_FOLDER), "abcd:\\x");
    Type(kMake, IDC_FOLDER, "a?b");
    EXPECT_EQ(Text(kMake, IDC_FOLDER), "a?b");
}

TEST_F(MakePageTest, EditRulesShowsTheRulesPageWithTheChosenRule) {
    CSheetData data;
    data.GetRuleList()->AddTail(std::make_unique<CRule>("Web"));
    data.GetRuleList()->GetAt(0)->AddExtension("htm");
    CSettingsFile(m_settingsPath).Save(data);
    Open();
    ChooseInCombo(kMake, IDC_RULE_COMBO, 2);
    Click(kMake, IDC_EDIT_RULES);
    EXPECT_EQ(m_sheet->GetActiveIndex(), MainSheet::pageSet);
    HWND rules = Item(MainSheet::pageSet, IDC_RULE_LIST);
    EXPECT_EQ(::SendMessageW(rules, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(Item(MainSheet::pageSet, IDC_EXT_LIST), LB_GETCOUNT, 0, 0), 1);
}

}  // namespace

}  // namespace folvex::win32::test

namespace folvex::win32::test {

namespace {

bool IsCloseEnabled(HWND sheet) {
    HMENU menu = ::GetSystemMenu(sheet, FALSE);
    return (::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_DISABLED) == 0;
}

// The job runs on a thread of its own: the click returns at once, the
// window answers meanwhile and what the user changes applies to the next
// job; "Make list", Exit and Close wait for the job's end. (The job ran in
// the click, the walk serving the window's messages one at a time.)
TEST_F(MakePageTest, WhileTheJobRunsTheWindowAnswersButCannotEnd) {
    for (int i = 0; i < 300; ++i)
        std::filesystem::create_directories(Wide(m_tree) / std::to_wstring(i % 20) /
                                            std::to_wstring(i));
    WriteFile(m_tree + "\\0\\0\\a.txt", "x");
    const std::string list = OpenOnTree();
    m_seam.Clear();

    ::SendMessageW(Item(kMake, IDC_MAKE_LIST), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsEnabled(kMake, IDC_MAKE_LIST));
    EXPECT_FALSE(m_sheet->IsExitEnabled());
    EXPECT_FALSE(::IsWindowEnabled(m_sheet->ExitButton()));
    EXPECT_FALSE(IsCloseEnabled(m_sheet->Window()));
    // The user goes on meanwhile: another folder, another rule, the other
    // pages.
    Type(kMake, IDC_FOLDER, m_dir.Name());
    ChooseInCombo(kMake, IDC_RULE_COMBO, 1);
    ShowPage(MainSheet::pageSet);
    ShowPage(MainSheet::pageMake);
    EXPECT_EQ(Text(kMake, IDC_FOLDER), m_dir.Name());

    WaitForListJob();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(IsEnabled(kMake, IDC_MAKE_LIST));
    EXPECT_TRUE(::IsWindowEnabled(m_sheet->ExitButton()));
    EXPECT_TRUE(IsCloseEnabled(m_sheet->Window()));
    // The list is the one asked for at the click: the first folder, every
    // file.
    const std::string made = ReadFile(list);
    EXPECT_EQ(made.rfind("This file was created on ", 0), 0u);
    EXPECT_NE(made.find("All Dirs and Files"), std::string::npos);
    EXPECT_NE(made.find("a.txt"), std::string::npos);
    EXPECT_NE(made.find("299"), std::string::npos);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_sheet->Window(), WM_GETICON, ICON_BIG, 0)),
              m_sheet->AppIcon());
    EXPECT_EQ(StatusText().rfind("List written: " + list + " (", 0), 0u) << StatusText();
    EXPECT_NE(StatusText().find(" files) in GB18030 with CR LF"), std::string::npos);
}

// A list path too long for the status line loses characters from the
// middle of its folders, so that the words before it, the list's name and
// the counts after it stay; a name too long itself is cut in its middle.
TEST_F(MakePageTest, ALongListPathIsCutInItsMiddle) {
    const std::string longFolder = "a folder whose name goes on and on and on and on";
    // 一个名字很长很长很长很长很长的文件夹, and 列表.txt
    const std::string chineseFolder =
        "\xE4\xB8\x80\xE4\xB8\xAA\xE5\x90\x8D\xE5\xAD\x97\xE5\xBE\x88\xE9\x95\xBF"
        "\xE5\xBE\x88\xE9\x95\xBF\xE5\xBE\x88\xE9\x95\xBF\xE5\xBE\x88\xE9\x95\xBF"
        "\xE5\xBE\x88\xE9\x95\xBF\xE7\x9A\x84\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9";
    const std::string chineseList = "\xE5\x88\x97\xE8\xA1\xA8.txt";
    std::filesystem::create_directories(Wide(m_dir / longFolder));
    std::filesystem::create_directories(Wide(m_dir / chineseFolder));
    const struct {
        std::string list;
        const char* kept;  // in the lines shown
    } cases[] = {
        {m_dir / longFolder + "\\list.txt", " on\\list.txt (1 folder, 1 file) in GB18030"},
        {m_dir / chineseFolder + "\\" + chineseList,
         "\\\xE5\x88\x97\xE8\xA1\xA8.txt (1 folder, 1 file)"},
        // A name wider than the line: the path's head and the name's end on
        // the first line, the counts on the second.
        {m_dir / (std::string(80, 'x') + "-end.txt"), "\xE2\x80\xA6x"},
    };
    Open();
    OwnListPath();
    Type(kMake, IDC_FOLDER, m_tree);
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Type(kMake, IDC_LIST_PATH, c.list);
        MakeList();
        ASSERT_EQ(StatusText().rfind("List written: " + c.list + " (", 0), 0u) << StatusText();
        const std::string first = WindowTextOf(::GetDlgItem(m_sheet->Window(), IDC_STATUS_TEXT));
        const std::string second = WindowTextOf(::GetDlgItem(m_sheet->Window(), IDC_STATUS_TEXT2));
        const std::string shown = first + "\n" + second;
        EXPECT_EQ(first.rfind("List written: " + c.list.substr(0, 3), 0), 0u) << shown;
        EXPECT_NE(first.find("\xE2\x80\xA6"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.kept), std::string::npos) << shown;
        EXPECT_NE(shown.find("(1 folder, 1 file) in GB18030 with CR LF"), std::string::npos)
            << shown;
        EXPECT_LT(shown.size(), StatusText().size());
    }
}

bool IsShown(HWND control) { return (::GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// The status line during a job held at its third folder: the count and
// "Stop"; after Stop, the walk ends at its next folder and the line says
// what the file holds; the written list's two buttons go through the seam.
TEST_F(MakePageTest, StatusLineTellsTheJobAndStopsIt) {
    for (int i = 0; i < 30; ++i)
        std::filesystem::create_directories(Wide(m_tree) / std::to_wstring(i));
    // Slow enough before the gate for a report past the first one.
    folvex::test::GatedDiskSource gate(3, 150);
    m_folderSource = &gate;
    const std::string list = OpenOnTree();
    HWND sheet = m_sheet->Window();
    HWND stop = ::GetDlgItem(sheet, IDC_STATUS_STOP);
    HWND open = ::GetDlgItem(sheet, IDC_STATUS_OPEN);
    HWND show = ::GetDlgItem(sheet, IDC_STATUS_SHOW);
    EXPECT_EQ(StatusText(), "");
    EXPECT_FALSE(IsShown(stop));
    EXPECT_FALSE(IsShown(open));

    ::SendMessageW(Item(kMake, IDC_MAKE_LIST), BM_CLICK, 0, 0);
    EXPECT_EQ(StatusText().rfind("Writing the list: ", 0), 0u) << StatusText();
    EXPECT_TRUE(IsShown(stop));
    EXPECT_TRUE(::IsWindowEnabled(stop));
    EXPECT_FALSE(IsShown(open));
    EXPECT_FALSE(IsShown(show));
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (!gate.Reached() && ::GetTickCount64() < deadline) ::Sleep(5);
    ASSERT_TRUE(gate.Reached());
    const std::string started = StatusText();
    PumpUntil([&] { return StatusText() != started; });
    EXPECT_NE(StatusText(), started);
    EXPECT_EQ(StatusText().rfind("Writing the list: ", 0), 0u) << StatusText();
    EXPECT_NE(StatusText().find(" so far"), std::string::npos) << StatusText();

    ::SendMessageW(stop, BM_CLICK, 0, 0);
    EXPECT_EQ(StatusText().rfind("Stopping: ", 0), 0u) << StatusText();
    EXPECT_FALSE(::IsWindowEnabled(stop));
    gate.Open();
    WaitForListJob();
    EXPECT_EQ(
        StatusText().rfind("Stopped: " + list + " holds only what was written before the stop", 0),
        0u)
        << StatusText();
    EXPECT_FALSE(IsShown(stop));
    ASSERT_TRUE(IsShown(open));
    ASSERT_TRUE(IsShown(show));
    EXPECT_TRUE(Messages().empty());
    // Far fewer lines than the tree's 32 entries: the walk stopped.
    const std::string made = ReadFile(list);
    EXPECT_EQ(made.rfind("This file was created on ", 0), 0u);
    EXPECT_LT(std::count(made.begin(), made.end(), '\n'), 20);

    m_seam.Clear();
    ::SendMessageW(open, BM_CLICK, 0, 0);
    ::SendMessageW(show, BM_CLICK, 0, 0);
    const auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
    const auto shown = m_seam.RequestsOf(RecordingSeam::Request::showInFileManager);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(opened[0].text, list);
    EXPECT_EQ(shown[0].text, list);
    m_sheet->End();
}

// Guards against "C...xt" after Stop: the status line keeps the verb and
// the list's name (Chinese, in a long Chinese folder) and cuts the folder;
// and against "Open list" and "Show in folder" doing nothing when the shell
// cannot: the message names the file.
TEST_F(MakePageTest, AStoppedListIsNamedAndTheShellsRefusalIsTold) {
    // 树, 我的文件夹名字很长很长很长很长很长很长, 列表 2002.txt
    const std::string tree = m_dir / "\xE6\xA0\x91";
    for (int i = 0; i < 30; ++i)
        std::filesystem::create_directories(Wide(tree) / std::to_wstring(i));
    std::string longFolder =
        "\xE6\x88\x91\xE7\x9A\x84\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9"
        "\xE5\x90\x8D\xE5\xAD\x97";
    for (int i = 0; i < 6; ++i) longFolder += "\xE5\xBE\x88\xE9\x95\xBF";
    std::filesystem::create_directories(Wide(m_dir / longFolder));
    const std::string name = "\xE5\x88\x97\xE8\xA1\xA8 2002.txt";
    const std::string list = m_dir / longFolder + "\\" + name;
    folvex::test::GatedDiskSource gate(3);
    m_folderSource = &gate;
    Open();
    OwnListPath();
    Type(kMake, IDC_FOLDER, tree);
    Type(kMake, IDC_LIST_PATH, list);
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    HWND sheet = m_sheet->Window();
    ::SendMessageW(Item(kMake, IDC_MAKE_LIST), BM_CLICK, 0, 0);
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (!gate.Reached() && ::GetTickCount64() < deadline) ::Sleep(5);
    ASSERT_TRUE(gate.Reached());
    ::SendMessageW(::GetDlgItem(sheet, IDC_STATUS_STOP), BM_CLICK, 0, 0);
    gate.Open();
    WaitForListJob();
    ASSERT_EQ(StatusText().rfind("Stopped: " + list + " holds only", 0), 0u) << StatusText();
    const std::string first = WindowTextOf(::GetDlgItem(sheet, IDC_STATUS_TEXT));
    const std::string second = WindowTextOf(::GetDlgItem(sheet, IDC_STATUS_TEXT2));
    const std::string shown = first + "\n" + second;
    EXPECT_EQ(first.rfind("Stopped: " + list.substr(0, 3), 0), 0u) << shown;
    EXPECT_NE(first.find("\xE2\x80\xA6"), std::string::npos) << "the folder is cut: " << shown;
    EXPECT_NE(first.find("\\" + name), std::string::npos) << "the name stays: " << shown;
    EXPECT_NE(shown.find("holds only what was written"), std::string::npos) << shown;

    const struct {
        int button;
        std::string message;
    } refusals[] = {
        {IDC_STATUS_OPEN, "No program could open the list file. It is the file\n" + list},
        {IDC_STATUS_SHOW, "No file manager could show the list file. It is the file\n" + list},
    };
    m_seam.SetShellResult(false);
    for (const auto& refusal : refusals) {
        m_seam.Clear();
        ::SendMessageW(::GetDlgItem(sheet, refusal.button), BM_CLICK, 0, 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{refusal.message});
    }
    m_sheet->End();
}

// The window goes while a job runs (the program ends): the job is stopped
// and waited for, nothing is left running.
TEST_F(MakePageTest, EndingDuringAJobStopsIt) {
    for (int i = 0; i < 300; ++i)
        std::filesystem::create_directories(Wide(m_tree) / std::to_wstring(i % 20) /
                                            std::to_wstring(i));
    const std::string list = OpenOnTree();
    ::SendMessageW(Item(kMake, IDC_MAKE_LIST), BM_CLICK, 0, 0);
    m_sheet->End();
    EXPECT_TRUE(m_sheet->HasEnded());
    EXPECT_EQ(m_sheet->Window(), nullptr);
    Pump();
    EXPECT_TRUE(std::filesystem::exists(Wide(list)));
}

}  // namespace

}  // namespace folvex::win32::test
