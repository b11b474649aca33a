// folvex-list with Chinese names in every path it takes, run the same on
// Linux and under Wine in code page 936: the list files are compared with
// the same expected bytes on both hosts, so the Windows build writes what
// the Linux build writes.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "platform/HostPath.h"
#include "support/Process.h"
#include "support/TempDir.h"

#ifdef _WIN32
#include "platform/win32/WinText.h"
#endif

namespace folvex {
namespace {

using test::FolderNames;
using test::Hex;
using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

const char kSep = kPathSeparator;

test::ProcessResult FolvexList(std::vector<std::string> args) {
    args.insert(args.begin(), FOLVEX_LIST_EXE);
    return test::RunProcess(args);
}

#ifdef _WIN32
// Wine starts a host program as it starts its own, but its handle is not
// told when the program ends: the caller waits for what it does instead.
void StartHostProgram(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}

// The host's name of a Windows path under Wine; empty elsewhere.
std::wstring UnixName(const std::string& path) {
    using Query = char*(CDECL*)(LPCWSTR);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* name = query != nullptr ? query(Utf8ToWide(path).c_str()) : nullptr;
    const std::wstring wide = name != nullptr ? Utf8ToWide(name) : std::wstring();
    ::HeapFree(::GetProcessHeap(), 0, name);
    return wide;
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits up to five seconds for `path` to come or go.
bool WaitFor(const std::wstring& path, bool present) {
    for (int i = 0; i < 100 && Exists(path) != present; ++i) ::Sleep(50);
    return Exists(path) == present;
}
#endif

// A link to a folder, removed when the object goes (before the temporary
// folder, whose removal would otherwise follow the loop). Windows: a
// directory symbolic link where the system makes one; Wine 8 answers success
// and makes nothing, so there it is a POSIX link made by the host's ln, which
// Wine shows as a folder.
class FolderLink {
  public:
    FolderLink(std::string link, const std::string& target) : m_link(std::move(link)) {
#ifdef _WIN32
        const std::wstring wide = Utf8ToWide(m_link);
        ::CreateSymbolicLinkW(
            wide.c_str(), Utf8ToWide(target).c_str(),
            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        m_made = Exists(wide);
        if (m_made) return;
        m_unixLink = UnixName(m_link.substr(0, m_link.rfind('\\')));
        const std::wstring unixTarget = UnixName(target);
        if (m_unixLink.empty() || unixTarget.empty()) return;
        m_unixLink += L"/" + Utf8ToWide(m_link.substr(m_link.rfind('\\') + 1));
        StartHostProgram(L"Z:\\bin\\ln -s \"" + unixTarget + L"\" \"" + m_unixLink + L"\"");
        m_made = WaitFor(wide, true);
#else
        m_made = ::symlink(target.c_str(), m_link.c_str()) == 0;
#endif
    }
    ~FolderLink() {
#ifdef _WIN32
        const std::wstring wide = Utf8ToWide(m_link);
        if (m_unixLink.empty()) {
            ::RemoveDirectoryW(wide.c_str());
        } else {
            StartHostProgram(L"Z:\\bin\\rm \"" + m_unixLink + L"\"");
            WaitFor(wide, false);
        }
#else
        ::unlink(m_link.c_str());
#endif
    }
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    bool Made() const { return m_made; }

  private:
    std::string m_link;
    bool m_made = false;
#ifdef _WIN32
    std::wstring m_unixLink;  // the host's name of a link made by ln
#endif
};

// The tree 照片 ("photos") below 测试 ("test"):
//   照片/2024年/春节.jpg, 照片/a.txt, 照片/文档/说明.txt
class ChineseNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFolder(photos + kSep + "2024年");
        MakeFolder(photos + kSep + "文档");
        WriteFile(photos + kSep + "2024年" + kSep + "春节.jpg", "");
        WriteFile(photos + kSep + "文档" + kSep + "说明.txt", "");
        WriteFile(photos + kSep + "a.txt", "");
    }

    std::string In(const std::string& name) const { return base + kSep + name; }

    test::TempDir dir;
    const std::string base = dir / "测试";
    const std::string photos = base + kSep + "照片";
};

// What the Linux build writes for 照片, from the header's second line on:
// GB18030 names, the code page 936 glyphs, CR LF.
const std::string kPhotosList =
    "by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\n"
    "Directory depth: all levels.\r\n\r\n"
    "\xD5\xD5\xC6\xAC\r\n"                        // 照片
    "\xA9\xC0<2024\xC4\xEA>\r\n"                  // ├<2024年>
    "\xA9\xA6\t\xA9\xB8\xB4\xBA\xBD\xDA.jpg\r\n"  // │	└春节.jpg
    "\xA9\xC0"
    "a.txt\r\n"                              // ├a.txt
    "\xA9\xB8<\xCE\xC4\xB5\xB5>\r\n"         // └<文档>
    "  \t\xA9\xB8\xCB\xB5\xC3\xF7.txt\r\n";  //   	└说明.txt

// folvex-list.exe C:\照片 said "The folder does not exists." and -o
// C:\清单2.txt wrote a file of a mojibake name: both went through the ANSI
// code page.
TEST_F(ChineseNamesTest, AChineseFolderListedIntoAChineseListFile) {
    const std::string list = In("清单2.txt");
    const auto run = FolvexList({"-o", list, photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "2 folders, 3 files\n");
    const std::string written = ReadFile(list);
    EXPECT_EQ(Hex(test::AfterFirstLine(written)), Hex(kPhotosList));
    EXPECT_EQ(FolderNames(base), (std::vector<std::string>{"清单2.txt", "照片"}));
}

// git's rules of a folder with a Chinese name, and of one below it: the
// ignore files were found through paths read in the ANSI code page.
TEST_F(ChineseNamesTest, IgnoreFilesInChineseFoldersAreFollowed) {
    WriteFile(photos + kSep + ".gitignore", "*.jpg\n");
    WriteFile(photos + kSep + "文档" + kSep + ".gitignore", "说明.txt\n");
    const auto run = FolvexList({"--quiet", "--gitignore", "--charset", "utf-8", "--eol", "lf",
                                 "--no-header", "-i", photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "照片\n.gitignore\n<2024年>\na.txt\n<文档>\n.gitignore\n");
}

// Files that options name, at Chinese paths: a file of paths (--fromfile)
// and an ignore file of git's syntax (--gitfile). Both were opened through
// the ANSI code page.
TEST_F(ChineseNamesTest, FilesThatOptionsNameAtChinesePaths) {
    const std::string paths = In("路径.txt");
    WriteFile(paths, "照片/春节.jpg\n照片/文档/说明.txt\n");
    auto run = FolvexList({"--quiet", "--charset", "utf-8", "--eol", "lf", "--no-header", "-i",
                           "--fromfile", paths});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("春节.jpg\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("说明.txt\n"), std::string::npos) << run.out;
    const std::string ignore = In("忽略.gitignore");
    WriteFile(ignore, "*.txt\n");
    run = FolvexList({"--quiet", "--charset", "utf-8", "--eol", "lf", "--no-header", "-i",
                      "--gitfile", ignore, photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "照片\n<2024年>\n春节.jpg\n<文档>\n");
}

// The name the window would derive, beside the Chinese folder, and named on
// standard error.
TEST_F(ChineseNamesTest, TheDerivedListFileBesideAChineseFolder) {
    const std::string list = In("照片_List[All Dirs and Files].txt");
    const auto run = FolvexList({"--default-name", "--noreport", photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "List file: " + list + "\n");
    EXPECT_EQ(Hex(test::AfterFirstLine(ReadFile(list))), Hex(kPhotosList));
}

// Messages named a Chinese folder as ?????? in the console: into a file or a
// pipe they are the UTF-8 bytes.
TEST_F(ChineseNamesTest, MessagesNameTheFolderInChinese) {
    const std::string missing = In("照片缺");
    const auto run = FolvexList({"-o", In("清单.txt"), missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "folvex-list: " + missing + ": The folder does not exists.\n");
    EXPECT_EQ(FolderNames(base), std::vector<std::string>{"照片"});
}

#ifdef _WIN32
// What folvex-list.exe leaves in a console of this process; nothing when
// Wine has no console to give (it needs a display for one).
std::optional<std::wstring> ConsoleTextOf(const std::wstring& arguments, UINT& codePageAfter) {
    ::FreeConsole();
    if (!::AllocConsole()) return std::nullopt;
    HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (console == INVALID_HANDLE_VALUE || !::WriteConsoleW(console, L"\r", 1, &written, nullptr)) {
        ::FreeConsole();
        return std::nullopt;
    }
    constexpr UINT kUsCodePage = 437;
    ::SetConsoleOutputCP(kUsCodePage);
    std::wstring command = L"\"" + Utf8ToWide(FOLVEX_LIST_EXE) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring text;
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, 60000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        text.resize(2000);
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), {0, 0},
                                      &read);
        text.resize(read);
        while (!text.empty() && text.back() == L' ') text.pop_back();
    }
    codePageAfter = ::GetConsoleOutputCP();
    ::CloseHandle(console);
    ::FreeConsole();
    return text;
}
#endif

// In a console, messages that named a Chinese folder showed ??????: they
// go through the console's wide call, and the code page the list set for
// its own text is put back when the program ends.
TEST_F(ChineseNamesTest, MessagesInAConsoleShowTheChineseNames) {
#ifdef _WIN32
    const std::string missing = In("照片缺");
    UINT codePage = 0;
    const auto text = ConsoleTextOf(L"\"" + Utf8ToWide(missing) + L"\"", codePage);
    if (!text) GTEST_SKIP() << "no console here (Wine makes one only with a display)";
    // A console line is 80 cells wide: the message wraps, cell by cell.
    EXPECT_EQ(WideToUtf8(*text), "folvex-list: " + missing + ": The folder does not exists.");
    EXPECT_EQ(codePage, 437u);

    // The list in GB18030 to the console sets code page 936 for itself.
    const auto list = ConsoleTextOf(
        L"--quiet --charset gb18030 --no-header \"" + Utf8ToWide(photos) + L"\"", codePage);
    ASSERT_TRUE(list);
    EXPECT_NE(list->find(L"\x6625\x8282.jpg"), std::wstring::npos) << WideToUtf8(*list);  // 春节
    EXPECT_EQ(codePage, 437u);
#else
    GTEST_SKIP() << "a POSIX terminal shows the UTF-8 bytes; the console's call is Windows'";
#endif
}

#ifdef _WIN32
// The console's code page stayed as the list had set it when Ctrl+C ended
// the program: its handler puts it back too.
TEST_F(ChineseNamesTest, CtrlCLeavesTheConsolesCodePageAsItWas) {
    const std::string many = In("大文件夹");
    MakeFolder(many);
    for (int i = 0; i < 3000; ++i)
        WriteFile(many + kSep + "文件-" + std::to_string(100000 + i) + ".txt", "");
    ::FreeConsole();
    if (!::AllocConsole()) GTEST_SKIP() << "no console here (Wine makes one only with a display)";
    // This process lives on: its own handler takes the event (one that the
    // children would inherit, the ignoring flag, is not set).
    ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    constexpr UINT kUsCodePage = 437;
    ::SetConsoleOutputCP(kUsCodePage);
    std::wstring command =
        L"\"" + Utf8ToWide(FOLVEX_LIST_EXE) + L"\" --charset gb18030 \"" + Utf8ToWide(many) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process));
    // The list to the console sets code page 936 for itself; then Ctrl+C.
    UINT during = kUsCodePage;
    for (int i = 0; i < 500 && (during = ::GetConsoleOutputCP()) == kUsCodePage; ++i) ::Sleep(10);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::WaitForSingleObject(process.hProcess, 60000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    ::GetConsoleScreenBufferInfo(console, &screen);
    std::wstring shown(
        static_cast<std::size_t>(screen.dwSize.X) * static_cast<std::size_t>(screen.dwSize.Y),
        L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()), {0, 0},
                                  &read);
    ::CloseHandle(console);
    const UINT after = ::GetConsoleOutputCP();
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::FreeConsole();
    ASSERT_EQ(during, 936u) << "the list did not set the console's code page";
    if (shown.find(L"3000 files") != std::wstring::npos)
        GTEST_SKIP() << "the list ended before Ctrl+C reached it";
    EXPECT_EQ(after, kUsCodePage);
}
#endif

// A settings file at a Chinese path with the rule 文档和图片 ("documents and
// pictures"), in the bytes both hosts write.
TEST_F(ChineseNamesTest, ARuleFromASettingsFileAtAChinesePath) {
    const std::string config = In("设置.cfg");
    WriteFile(config, std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 16) +
                          std::string("\0\0\xFF\xFF\xFF\xFF\x02\0\0\0\x01\0", 12) +
                          std::string("\xFF\xFF\x01\0\x05\0"
                                      "CRule",
                                      11) +
                          std::string("\x01\0\0\0\x0A", 5) +
                          "\xCE\xC4\xB5\xB5\xBA\xCD\xCD\xBC\xC6\xAC\x03jpg" +
                          std::string("\xFF\xFF\xFF\xFF", 4));
    const std::string list = In("图片.txt");
    const auto run =
        FolvexList({"--quiet", "--config", config, "--rule", "文档和图片", photos, "-o", list});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string written = ReadFile(list);
    EXPECT_EQ(
        Hex(test::AfterFirstLine(written)),
        Hex("by Folvex1.0 beta3, using the rule [\xCE\xC4\xB5\xB5\xBA\xCD\xCD\xBC\xC6\xAC].\r\n"
            "Directory depth: all levels.\r\n\r\n"
            "\xD5\xD5\xC6\xAC\r\n"
            "\xA9\xC0<2024\xC4\xEA>\r\n"
            "\xA9\xA6\t\xA9\xB8\xB4\xBA\xBD\xDA.jpg\r\n"
            "\xA9\xB8<\xCE\xC4\xB5\xB5>\r\n"));
}

// JSON's root name decoded to C:\\fixture for C:\fixture on Windows; the HTML
// page and --diff and --catalog read and write Chinese paths.
TEST_F(ChineseNamesTest, SnapshotsDiffAndCatalogOfChinesePaths) {
    const std::string snapshot = In("快照.json");
    auto run = FolvexList({"--quiet", "-J", "-o", snapshot, photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string json = ReadFile(snapshot);
    // In JSON text each backslash of the path is written \\ and decodes to one.
    std::string jsonPath;
    for (const char c : photos) jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(json.find("{\"type\":\"directory\",\"name\":\"" + jsonPath + "\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"type\":\"file\",\"name\":\"春节.jpg\"}"), std::string::npos) << json;

    const std::string page = In("网页.html");
    run = FolvexList({"--quiet", "--format", "html", "-o", page, photos});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("\"folder\":\"" + jsonPath + "\",\"root\":\"照片\""), std::string::npos);
    EXPECT_NE(html.find("\"说明.txt\""), std::string::npos);

    WriteFile(photos + kSep + "文档" + kSep + "新.txt", "");
    const std::string changes = In("变化.txt");
    run = FolvexList({"--quiet", "--diff", snapshot, photos, "-o", changes});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(ReadFile(changes).find("+ \xD0\xC2.txt\r\n"), std::string::npos)  // + 新.txt
        << Hex(ReadFile(changes));

    const std::string catalog = In("目录.html");
    run = FolvexList({"--quiet", "--catalog", snapshot, "-o", catalog});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string cataloged = ReadFile(catalog);
    EXPECT_NE(cataloged.find("快照.json"), std::string::npos);
    EXPECT_NE(cataloged.find("\"春节.jpg\""), std::string::npos);
}

// Paths stopped at 260 characters on Windows: no \\?\ form, no long-path
// awareness. Ten folders of 30 characters each, the list file at the bottom.
TEST_F(ChineseNamesTest, APathLongerThan260CharactersIsListedWhole) {
    std::string deep = photos;
    const std::string level = "长路径的文件夹名字长路径的文件夹名字长路径的文件夹名字一二三";
    for (int i = 0; i < 10; ++i) deep += kSep + level;
    MakeFolder(deep);
    WriteFile(deep + kSep + "底.txt", "");
    const std::string list = deep + kSep + "清单.txt";
    ASSERT_GT(list.size(), 300u * 3);  // UTF-8 bytes; over 330 characters
    const auto run = FolvexList({"--quiet", "--charset", "utf-8", "--eol", "lf", "-i", "--no-header",
                                 photos + kSep + level, "-o", list});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string written = ReadFile(list);
    EXPECT_NE(written.find("底.txt\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("清单.txt"), written.size() - std::string("清单.txt\n").size())
        << written;
}

// A link back to a folder on the way ended only when the path passed the
// 260-character limit on Windows; it is seen by the folder's identity and
// listed once, not entered, as on Linux.
TEST_F(ChineseNamesTest, ALinkBackToAFolderOnTheWayIsListedOnce) {
    const FolderLink link(photos + kSep + "文档" + kSep + "回去", photos);
    if (!link.Made()) GTEST_SKIP() << "no folder link can be made here";
    const auto run = FolvexList({"-l", "-d", "--no-header", "--charset", "utf-8", "--eol", "lf",
                                 photos, "-o", In("清单.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(In("清单.txt")), "照片\n├<2024年>\n└<文档>\n  \t└<回去>\n");
}

// The loop check asks a folder's identity only on a way through a link.
// Below a link out of the tree: a link back to the listed folder, and (a
// link to the folder above the listed one) the listed folder itself, no
// link, each listed once and not entered.
TEST_F(ChineseNamesTest, LoopsBelowALinkOutOfTheTreeAreListedOnce) {
    MakeFolder(In("别处") + kSep + "子");
    const struct {
        const char* name;
        std::string target;  // of 照片\文档\出去
        const char* below;   // its lines
    } rows[] = {
        {"a link back below its target", In("别处"), "  \t  \t└<子>\n  \t  \t  \t└<回来>\n"},
        {"the listed folder below its target", base,
         "  \t  \t├<别处>\n  \t  \t│\t└<子>\n"
         "  \t  \t│\t  \t└<回来>\n  \t  \t└<照片>\n"},
    };
    const FolderLink back(In("别处") + kSep + "子" + kSep + "回来", photos);
    for (const auto& row : rows) {
        const FolderLink out(photos + kSep + "文档" + kSep + "出去", row.target);
        if (!out.Made() || !back.Made()) GTEST_SKIP() << "no folder link can be made here";
        for (const char* threads : {"1", "8"}) {
            const auto run = FolvexList({"-l", "-d", "--no-header", "--charset", "utf-8", "--eol",
                                         "lf", "--threads", threads, photos, "-o", In("清单.txt")});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(ReadFile(In("清单.txt")),
                      std::string("照片\n├<2024年>\n└<文档>\n  \t└<出去>\n") + row.below)
                << row.name << " at " << threads << " threads";
        }
    }
}

// -o C:\aux.txt and -o COM1 wrote to a device, exit 0.
TEST_F(ChineseNamesTest, DeviceNamesAreRefusedBeforeAnythingIsWritten) {
    if (kPathSeparator != '\\') GTEST_SKIP() << "these are ordinary file names on POSIX";
    const char* const names[] = {"aux.txt",  "COM1",        "con",     "Nul.json",
                                 "lpt9.txt", "CoM3.tar.gz", "prn .txt"};
    for (const char* name : names) {
        const std::string target = In(name);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-o", target, photos},
              std::vector<std::string>{"-J", "-o", target, photos}}) {
            const auto run = FolvexList(args);
            EXPECT_EQ(run.exitCode, 1) << name;
            EXPECT_EQ(run.err, "folvex-list: " + target +
                                   ": This name is a device on Windows (CON, PRN, AUX, NUL, "
                                   "COM1-COM9, LPT1-LPT9), not a file. Please choose another "
                                   "list file name.\n")
                << name;
        }
        const auto catalog = FolvexList({"--catalog", In("x.json"), "-o", target});
        EXPECT_EQ(catalog.exitCode, 1) << name << catalog.err;
        EXPECT_EQ(FolderNames(base), std::vector<std::string>{"照片"}) << name;
    }
}

// A tree of Chinese names for the read-ahead, below 测试: 树 ("tree") with
// four folders, four in each, three in each of those, and three files in
// every folder, of different sizes, ASCII names of both cases among them so
// that the name order folds case.
class ChineseTreeTest : public ChineseNamesTest {
  protected:
    void SetUp() override { Fill(tree, 0); }

    void Fill(const std::string& folder, int depth) {
        static const char* const kFolders[] = {"文档", "Abc照片", "abd资料", "音乐"};
        static const char* const kFiles[] = {"说明.txt", "图片.JPG", "Readme.txt"};
        MakeFolder(folder);
        for (int i = 0; i < 3; ++i) {
            WriteFile(folder + kSep + kFiles[i],
                      std::string(static_cast<std::size_t>(3 * files + i), 'x'));
            ++files;
        }
        if (depth == 3) return;
        for (int i = 0; i < (depth < 2 ? 4 : 3); ++i) {
            Fill(folder + kSep + kFolders[i] + std::to_string(depth), depth + 1);
            ++folders;
        }
    }

    // folvex-list at `threads` threads with `options`, into a list file,
    // ended if it hangs.
    test::ProcessResult ListAt(int threads, std::vector<std::string> options,
                               const std::string& list) const {
        options.insert(options.begin(), FOLVEX_LIST_EXE);
        options.insert(options.end(), {"--threads", std::to_string(threads), "-o", list, tree});
        return test::RunProcessWithin(options, kWatchdogSeconds);
    }

    static constexpr int kWatchdogSeconds = 120;
    const std::string tree = base + kSep + "树";
    int folders = 0;
    int files = 0;
};

// Reading ahead on the pool's threads gives the bytes of a walk that reads
// each folder itself, in every mode, order and charset; the text list's
// rows take the lines the reading threads made of each folder
// (enumeration_tests checks that they are the ones written).
TEST_F(ChineseTreeTest, EveryThreadCountWritesTheBytesOfOne) {
    ASSERT_EQ(folders, 4 + 16 + 48);
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::size_t lines;  // of the entries, below the header and the root line
    } rows[] = {
        {"all dirs and files", {}, 68 + 207},
        {"dirs only", {"-d"}, 68},
        {"a rule", {"-e", "txt"}, 68 + 138},
        {"by size, with sizes and dates", {"--sort=size", "-s", "-D"}, 68 + 207},
        {"folders first, reversed", {"--dirsfirst", "-r"}, 68 + 207},
        {"two levels", {"-L", "2"}, 20 + 15},
        // The walk's filter, which the pool's threads ask; every 文档 folder
        // is left out with what it holds.
        {"ignored folders", {"-I", "文档*"}, 30 + 93},
        // Looks below folders before their lines, aside from the pool.
        {"pruned", {"--prune", "-P", "*.JPG"}, 68 + 69},
        {"sums below folders", {"--du"}, 68 + 207},
        {"UTF-8", {"--charset", "utf-8"}, 68 + 207},
    };
    for (const auto& row : rows) {
        const std::string serialList = In("清单1.txt");
        const auto serial = ListAt(1, row.options, serialList);
        ASSERT_FALSE(serial.timedOut) << row.name;
        ASSERT_EQ(serial.exitCode, 0) << row.name << ": " << serial.err;
        const std::string expected = test::AfterFirstLine(ReadFile(serialList));
        std::size_t lines = 0;
        for (const char c : expected) lines += c == '\n' ? 1 : 0;
        EXPECT_EQ(lines, 4 + row.lines) << row.name;
        for (const int threads : {2, 8}) {
            const std::string list = In("清单" + std::to_string(threads) + ".txt");
            const auto run = ListAt(threads, row.options, list);
            EXPECT_FALSE(run.timedOut) << row.name << " at " << threads << " threads hung";
            EXPECT_EQ(run.exitCode, 0) << row.name << " at " << threads << ": " << run.err;
            EXPECT_EQ(Hex(test::AfterFirstLine(ReadFile(list))), Hex(expected))
                << row.name << " at " << threads << " threads";
        }
    }
}

#ifdef _WIN32
// A folder that another program holds open without sharing it: the system
// refuses to enumerate it, as it refuses a folder without the right to.
class FolderHeldOpen {
  public:
    explicit FolderHeldOpen(const std::string& folder)
        : m_handle(::CreateFileW(Utf8ToWide(folder).c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~FolderHeldOpen() {
        if (Held()) ::CloseHandle(m_handle);
    }
    FolderHeldOpen(const FolderHeldOpen&) = delete;
    FolderHeldOpen& operator=(const FolderHeldOpen&) = delete;
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};
#endif

// A folder deep in the tree that cannot be read, met by the read-ahead
// before the walk gets there: the walk still names it once, with the
// status and message of a walk on one thread, and lists its line with
// nothing below it. A folder held open by another program was listed as
// empty, without a word.
TEST_F(ChineseTreeTest, AFolderThatCannotBeReadMidWalkIsNamedAtEveryThreadCount) {
    const std::string closed = tree + kSep + "音乐0" + kSep + "文档1";
#ifdef _WIN32
    const FolderHeldOpen held(closed);
    ASSERT_TRUE(held.Held());
#else
    GTEST_SKIP() << "a folder cannot be closed to root; on POSIX the enumeration's tests "
                    "refuse folders to the read-ahead";
#endif
    std::string expected;
    for (const int threads : {1, 2, 8}) {
        const std::string list = In("清单" + std::to_string(threads) + ".txt");
        const auto run = ListAt(threads, {}, list);
        ASSERT_FALSE(run.timedOut) << threads << " threads hung";
        EXPECT_EQ(run.exitCode, 3) << threads << " threads";
        // 音乐0\文档1 holds 3 folders of 3 files each, and 3 files.
        EXPECT_EQ(run.err, "folvex-list: " + closed + ": Permission denied\n" +
                               std::to_string(folders - 3) + " folders, " +
                               std::to_string(files - 12) +
                               " files\n1 folder could not be read: " + closed + "\n")
            << threads << " threads";
        const std::string written = test::AfterFirstLine(ReadFile(list));
        if (threads == 1) {
            expected = written;
            // ├<文档1>, then its sibling ├说明.txt, both in the last folder's column.
            EXPECT_NE(expected.find("  \t\xA9\xC0<\xCE\xC4\xB5\xB5"
                                    "1>\r\n"
                                    "  \t\xA9\xC0\xCB\xB5\xC3\xF7.txt\r\n"),
                      std::string::npos)
                << written;
        } else {
            EXPECT_EQ(Hex(written), Hex(expected)) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace folvex
