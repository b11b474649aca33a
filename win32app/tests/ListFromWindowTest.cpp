// A list made from the window is the list folvex-list.exe writes for the
// same tree and choices, header time aside.
#include "WindowFixture.h"
#include "platform/ModuleFolder.h"
#include "platform/win32/WinText.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

constexpr int kMake = MainSheet::pageMake;

// Cuts just after the first '\n', so the CR before it goes too: "a\r\nb" gives "b". Text without a
// line feed gives an empty string.
std::string AfterFirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Two upper-case digits a byte, with a line break after each 0A so that the dump breaks where the
// list does: "A\n" becomes "41 0A" and a new line.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // The high half comes first: for the byte CE the two indexes are 12 and 14, which pick 'C'
        // and 'E'.
        out += digits[(c >> 4) & 15];
        out += digits[c & 15];
        out += c == '\n' ? '\n' : ' ';
    }
    return out;
}

// Runs folvex-list.exe from beside this program; its exit status.
int RunFolvexList(const std::wstring& arguments) {
    const std::wstring exe = Utf8ToWide(ModuleFolder() + "folvex-list.exe");
    // The quotes keep a path with spaces together as the program's own name. The string is not
    // const because CreateProcessW may write into the command line it is given.
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Under a loaded Wine server a start fails now and then: tried three
    // times, and the cause said if none worked.
    bool started = false;
    DWORD cause = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) ::Sleep(500);
        started = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process) != 0;
        // Read at once, since a later system call, the next attempt's among them, may replace the
        // thread's last error.
        if (!started) cause = ::GetLastError();
    }
    if (!started) {
        std::fprintf(stderr, "folvex-list.exe did not start: error %lu\n",
                     static_cast<unsigned long>(cause));
        // Differs from the 0 the caller asserts, so a program that did not start fails the test
        // there.
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Asked for only after the wait above: a process still running would report STILL_ACTIVE (259)
    // as its status.
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

class ListFromWindowTest : public WindowTest {};

TEST_F(ListFromWindowTest, WindowWritesWhatFolvexListWrites) {
    // Chinese names, names that sort without case, a deep branch and files
    // a rule leaves out.
    const std::string tree = m_dir / "tree";
    // create_directories makes the parents too, so "b\\c\\d" also gives b and b\c. The folder
    // "empty" gets no file below.
    for (const char* folder : {"Docs\\文档", "b\\c\\d", "B2", "empty"})
        std::filesystem::create_directories(Wide(tree + "\\" + folder));
    for (const char* file : {"Docs\\文档\\说明.txt", "Docs\\a.TXT", "b\\c\\d\\x.h", "b\\c\\y.c",
                             "B2\\z.txt", "readme"})
        WriteFile(tree + "\\" + file, "x");

    CSheetData data;
    auto code = std::make_unique<CRule>("Code");
    code->AddExtension("h");
    code->AddExtension("c");
    data.GetRuleList()->AddTail(std::move(code));
    // Saved before Open(), so that the window finds the rule in its settings. It then stands in
    // the combo at index 2, after the two built-in rules.
    CSettingsFile(m_settingsPath).Save(data);
    Open();

    const struct {
        // Index in the rule combo: 0 and 1 are the built-in rules, 2 is the Code rule saved above.
        int rule;
        int levels;  // 0: all levels
        // The same choice as folvex-list.exe options. It must agree with rule and levels, or the
        // two lists differ for no fault of the window.
        std::wstring arguments;
        // Also the name in brackets in the derived list path, so it must match the combo's text
        // exactly.
        const char* ruleName;
    } choices[] = {
        {0, 0, L"", "All Dirs and Files"},
        {1, 0, L"-d", "Dirs Only"},
        {2, 0, L"-e h,c --rule-name Code", "Code"},
        {0, 2, L"-L 2", "All Dirs and Files"},
    };
    Type(kMake, IDC_FOLDER, tree);
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.ruleName + std::string(" ") + std::to_string(choice.levels));
        ChooseInCombo(kMake, IDC_RULE_COMBO, choice.rule);
        if (choice.levels == 0) {
            Click(kMake, IDC_ALL_LEVELS);
        } else {
            Click(kMake, IDC_LIMITED_LEVELS);
            // The position is set first, then the page gets the WM_VSCROLL an arrow click would
            // bring, with the control's handle in lParam.
            HWND spin = Item(kMake, IDC_LEVELS_SPIN);
            ::SendMessageW(spin, UDM_SETPOS32, 0, choice.levels);
            ::SendMessageW(m_sheet->GetPage(kMake), WM_VSCROLL,
                           MAKEWPARAM(SB_THUMBPOSITION, choice.levels),
                           reinterpret_cast<LPARAM>(spin));
            Pump();
        }
        const std::string list = Text(kMake, IDC_LIST_PATH);
        ASSERT_EQ(list, tree + "_List[" + choice.ruleName + "].txt");
        // The first and last choices share a rule name and so a list path. A file left from the
        // first would bring up the overwrite question in the last, and the check for no messages
        // would fail. Removing a file that is not there does no harm.
        std::filesystem::remove(Wide(list));
        m_seam.Clear();

        MakeList();
        // The streamed Messages()[0] is evaluated only when the assertion fails, that is when
        // there is at least one message.
        ASSERT_TRUE(Messages().empty()) << Messages()[0];

        const std::string cliList = m_dir / "cli.txt";
        ASSERT_EQ(RunFolvexList(L"--quiet " + choice.arguments + L" -o \"" + Utf8ToWide(cliList) +
                                L"\" \"" + Utf8ToWide(tree) + L"\""),
                  0);
        const std::string made = ReadFile(list);
        const std::string expected = ReadFile(cliList);
        // rfind with position 0 tests only the start of the text. The first line is checked by
        // these words alone because its time differs between the two runs.
        EXPECT_EQ(made.rfind("This file was created on ", 0), 0u);
        EXPECT_EQ(AfterFirstLine(made), AfterFirstLine(expected)) << "window:\n"
                                                                  << Hex(made) << "\nfolvex-list:\n"
                                                                  << Hex(expected);
        // Two lists that are equal but nearly empty would pass the comparison above; this makes
        // sure there are entries in them.
        EXPECT_GT(std::count(made.begin(), made.end(), '\n'), 5);
        // The Chinese folder's name in GB18030, not escaped.
        if (choice.levels == 0) {
            // Holds for all three rules run with all levels: Code leaves out the .txt file in this
            // folder, but the folder itself is still listed.
            EXPECT_NE(made.find("<\xCE\xC4\xB5\xB5>"), std::string::npos) << Hex(made);
        }
    }
}

// A Chinese folder and a Chinese list file, each picked through its picker:
// the list is what the Linux build writes for the same tree (the bytes of
// tests/cli/ChineseNamesTest.cpp), header time aside.
TEST_F(ListFromWindowTest, AChineseFolderAndListFilePickedThroughThePickers) {
    const std::string photos = m_dir / "照片";
    for (const char* folder : {"2024年", "文档"})
        std::filesystem::create_directories(Wide(photos + "\\" + folder));
    for (const char* file : {"2024年\\春节.jpg", "文档\\说明.txt", "a.txt"})
        WriteFile(photos + "\\" + file, "");
    Open();
    // The answer is queued before the click, because the picker takes it while the click is being
    // handled.
    m_seam.AnswerFolder(photos);
    Click(kMake, IDC_BROWSE_FOLDER);
    // A click toggles the box, so it is clicked only when ticked. While it is ticked the list's
    // Browse button is disabled.
    if (::IsDlgButtonChecked(m_sheet->GetPage(kMake), IDC_USE_DEFAULT) == BST_CHECKED)
        Click(kMake, IDC_USE_DEFAULT);
    const std::string list = m_dir / "清单2.txt";
    m_seam.AnswerSaveAs(list);
    Click(kMake, IDC_BROWSE_LIST);
    ChooseInCombo(kMake, IDC_RULE_COMBO, 0);
    Click(kMake, IDC_ALL_LEVELS);
    ASSERT_EQ(Text(kMake, IDC_FOLDER), photos);
    ASSERT_EQ(Text(kMake, IDC_LIST_PATH), list);
    m_seam.Clear();

    MakeList();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    // A9 C0 stands before an entry with later siblings, A9 B8 before the last one. Below a folder
    // with later siblings the line starts with A9 A6 and a tab, below the last folder with two
    // spaces and a tab. The literal is split before "a.txt" because the 'a' would otherwise be
    // read as another digit of the escape \xC0.
    const std::string expected =
        "by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\n"
        "Directory depth: all levels.\r\n\r\n"
        "\xD5\xD5\xC6\xAC\r\n"
        "\xA9\xC0<2024\xC4\xEA>\r\n"
        "\xA9\xA6\t\xA9\xB8\xB4\xBA\xBD\xDA.jpg\r\n"
        "\xA9\xC0"
        "a.txt\r\n"
        "\xA9\xB8<\xCE\xC4\xB5\xB5>\r\n"
        "  \t\xA9\xB8\xCB\xB5\xC3\xF7.txt\r\n";
    // Both sides go through Hex so that a failure prints readable bytes instead of GB18030 text.
    EXPECT_EQ(Hex(AfterFirstLine(ReadFile(list))), Hex(expected));
}

}  // namespace

}  // namespace folvex::win32::test
