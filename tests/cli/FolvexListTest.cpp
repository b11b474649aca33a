// folvex-list run as a program: arguments, messages, exit status, files.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "listing/ListJob.h"
#ifndef _WIN32
#include "support/MountNamespace.h"
#endif
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::RunProcess;
using test::TempDir;
using test::WriteFile;

test::ProcessResult FolvexList(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), FOLVEX_LIST_EXE);
    return RunProcess(args, cwd);
}

class FolvexListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFolder(dir / "Demo/Docs");
        MakeFolder(dir / "Demo/Src/lib");
        WriteFile(dir / "Demo/Docs/a.txt", "");
        WriteFile(dir / "Demo/Src/lib/x.h", "");
        WriteFile(dir / "Demo/Src/main.c", "");
        WriteFile(dir / "Demo/readme.txt", "");
    }
    TempDir dir;
};

TEST_F(FolvexListTest, WritesWhatTheListJobWrites) {
    struct Case {
        std::vector<std::string> options;
        int mode;
        std::string rule;
        std::vector<std::string> extensions;
        int levelMode, levels;
        const char* summary;
    };
    const Case cases[] = {
        {{}, 0, "", {}, 0, 0, "3 folders, 4 files\n"},
        {{"-d"}, 1, "", {}, 0, 0, "3 folders, 0 files\n"},
        {{"--rule", "dirs only"}, 1, "", {}, 0, 0, "3 folders, 0 files\n"},
        {{"-L", "1"}, 0, "", {}, 1, 1, "2 folders, 1 file\n"},
        {{"--ext", "h, *.c"}, 2, "h, *.c", {"h", "c"}, 0, 0, "3 folders, 2 files\n"},
        {{"-e", "txt", "--rule-name", "Text [all]", "--level=2"},
         2,
         "Text [all]",
         {"txt"},
         1,
         2,
         "3 folders, 2 files\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(dir / "Demo");
        args.push_back(dir / "cli.txt");
        const auto run = FolvexList(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.summary);
        ASSERT_TRUE(WriteTreeList(dir / "Demo", dir / "job.txt", c.mode, c.rule, c.extensions,
                                  c.levelMode, c.levels)
                        .Succeeded());
        EXPECT_EQ(test::AfterFirstLine(ReadFile(dir / "cli.txt")),
                  test::AfterFirstLine(ReadFile(dir / "job.txt")))
            << c.options.size();
    }
}

#ifndef _WIN32
// Not on Windows: it resolves through a symbolic link.
// ".." is the host's: "lnk/.." is the parent of the link's target, as for
// any program given that path, not the current folder.
TEST_F(FolvexListTest, RelativePathsAreTakenFromTheCurrentFolder) {
    MakeFolder(dir / "out");
    ASSERT_EQ(::symlink((dir / "Demo/Src/lib").c_str(), (dir / "out/lnk").c_str()), 0);
    auto run = FolvexList({"-q", "Demo/./", "out/../list.txt"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string list = ReadFile(dir / "list.txt");
    EXPECT_NE(list.find("\r\n\r\nDemo\r\n"), std::string::npos) << list;

    run = FolvexList({"-q", "-d", "lnk/..", "lnk/../../list.txt"}, dir / "out");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    list = ReadFile(dir / "Demo/list.txt");
    EXPECT_TRUE(list.ends_with("\r\n\r\nSrc\r\n\xA9\xB8<lib>\r\n")) << list;

    run = FolvexList({"-q", "missing/..", "list.txt"}, dir / "out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "The folder does not exists.\n");
}
#endif

TEST_F(FolvexListTest, AnExistingListFileIsReplacedWithoutAQuestion) {
    WriteFile(dir / "list.txt", std::string(10000, '#'));
    const auto run = FolvexList({"-q", dir / "Demo", dir / "list.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "list.txt").find('#'), std::string::npos);
}

TEST_F(FolvexListTest, CharsetsOfAListFile) {
    ASSERT_EQ(FolvexList({"-q", "-d", "--charset", "utf-8", dir / "Demo", dir / "u.txt"}).exitCode,
              0);
    EXPECT_TRUE(ReadFile(dir / "u.txt")
                    .ends_with("\r\nDemo\r\n\u251C<Docs>\r\n\u2514<Src>\r\n  \t\u2514<lib>\r\n"));
    ASSERT_EQ(FolvexList({"-q", "-d", "--charset", "ascii", dir / "Demo", dir / "a.txt"}).exitCode,
              0);
    EXPECT_TRUE(
        ReadFile(dir / "a.txt").ends_with("\r\nDemo\r\n|-<Docs>\r\n`-<Src>\r\n  \t`-<lib>\r\n"));
}

TEST_F(FolvexListTest, FailuresGiveTheMessageAndStatus1) {
    WriteFile(dir / "plain", "");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"", dir / "l.txt"}, "Please select a folder first.\n"},
        {{dir / "Demo", ""}, "Please specify the list file path and name.\n"},
        {{dir / "missing", dir / "l.txt"}, "The folder does not exists.\n"},
        {{dir / "plain", dir / "l.txt"}, "The folder does not exists.\n"},
        {{dir / "Demo", dir / "no/such/l.txt"}, "Invalid file path.\n"},
        {{dir / "Demo", dir / "Demo"}, "Access denied.\n"},
#ifndef _WIN32  // Windows has no /dev/full
        {{dir / "Demo", "/dev/full"}, "Disk full while accessing /dev/full.\n"},
#endif
    };
    for (const Case& c : cases) {
        const auto run = FolvexList(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l.txt"));
}

#ifndef _WIN32
// Not on Windows: it limits descriptors with a POSIX shell's ulimit.
// Out of descriptors partway down (a shell's ulimit -n): status 1, a message
// that names the folder, and the list holds the lines before it. (Such a
// walk used to end quietly with an incomplete list and status 0.) The walk
// reads its folders itself here: under the sanitizers a thread's first
// virtual call needs descriptors of its own; that read-ahead fails exactly
// where this walk fails is checked in the enumeration's tests.
TEST_F(FolvexListTest, RunningOutOfDescriptorsFailsTheJob) {
    std::string folder = dir / "chain";
    MakeFolder(folder);
    for (int level = 0; level < 40; ++level) {
        folder += "/d";
        MakeFolder(folder);
        WriteFile(folder + "/z", "");
    }
    ASSERT_EQ(FolvexList({"-q", dir / "chain", dir / "full.txt"}).exitCode, 0);
    const std::string full = test::AfterFirstLine(ReadFile(dir / "full.txt"));
    for (const int limit : {12, 24}) {
        const auto run = RunProcess(
            {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
             FOLVEX_LIST_EXE, "-q", "--threads", "1", dir / "chain", dir / "cut.txt"});
        EXPECT_EQ(run.exitCode, 1) << limit;
        EXPECT_TRUE(run.err.starts_with(dir / "chain/d/d")) << run.err;
        EXPECT_TRUE(
            run.err.ends_with(" could not be opened because there are too many open files.\n"))
            << run.err;
        const std::string cut = test::AfterFirstLine(ReadFile(dir / "cut.txt"));
        EXPECT_LT(cut.size(), full.size()) << limit;
        EXPECT_TRUE(full.starts_with(cut)) << limit;
    }
}
#endif

TEST_F(FolvexListTest, BadUsageGivesOneLineAndAHint) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    const Case cases[] = {
        {{}, "missing FOLDER"},
        {{"--level", "0", dir / "Demo", dir / "l"},
         "the level must be a whole number of 1 or more: '0'"},
        {{"-Lx", dir / "Demo", dir / "l"}, "the level must be a whole number of 1 or more: 'x'"},
        {{"--threads", "0", dir / "Demo", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '0'"},
        {{"--threads=65", dir / "Demo", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '65'"},
        {{"--threads", "2x", dir / "Demo", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '2x'"},
        {{"-d", "-e", "txt", dir / "Demo", dir / "l"},
         "choose one of --dirs-only, --rule, --ext and --pattern"},
        {{"-P", "*.c", "-r", "web", dir / "Demo", dir / "l"},
         "choose one of --dirs-only, --rule, --ext and --pattern"},
        {{"--rule-name", "n", dir / "Demo", dir / "l"}, "--rule-name goes with --ext or --pattern"},
        {{"--charset", "latin1", dir / "Demo", dir / "l"},
         "unknown charset 'latin1' (gb18030, utf-8 or ascii)"},
        {{"--eol=cr", dir / "Demo"}, "unknown line end 'cr' (crlf or lf)"},
        {{"--bogus", dir / "Demo", dir / "l"}, "unknown option --bogus"},
        {{"-dz", dir / "Demo", dir / "l"}, "unknown option -z"},
        {{dir / "Demo", dir / "l", "extra"}, "too many arguments: 'extra'"},
        {{"-o", dir / "l", dir / "Demo", dir / "l"}, "give the list file once: -o or LISTFILE"},
        {{"--default-name", dir / "Demo", dir / "l"},
         "--default-name and a list file exclude each other"},
        {{"--rule"}, "option -r (--rule) needs a value"},
        {{dir / "Demo", "-L"}, "option -L (--level) needs a value"},
        {{dir / "Demo", "--config"}, "option --config needs a value"},
    };
    for (const Case& c : cases) {
        const auto run = FolvexList(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.problem;
        EXPECT_EQ(run.err, "folvex-list: " + c.problem + "\nTry 'folvex-list --help'.\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l"));
    const auto help = FolvexList({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: folvex-list [OPTION]... FOLDER [LISTFILE]\n"));
    for (const char* option :
         {"--dirs-only", "--follow", "--ignore", "--pattern", "--charset", "--eol", "--noreport",
          "--no-header", "--default-name", "--version", "--threads"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const auto version = FolvexList({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "folvex-list (Folvex) 1.0 beta3\n");
}

// Bundled short options, attached values and long forms with '=' are the
// same request as the spelled-out one, wherever they stand.
TEST_F(FolvexListTest, OptionSpellingsOfOneRequestGiveOneList) {
    const std::vector<std::vector<std::string>> spellings = {
        {"-d", "-L", "2", dir / "Demo"},
        {"-dL2", dir / "Demo"},
        {"-dL", "2", dir / "Demo"},
        {"-d", "-L2", dir / "Demo", "-"},
        {"--dirs-only", "--level=2", dir / "Demo"},
        {dir / "Demo", "-a", "--level", "2", "-d"},
        {"-adL2", "--", dir / "Demo", "-"},
        {"-dL2", "--threads", "1", dir / "Demo"},
        {"-dL2", "--threads=5", dir / "Demo"},
    };
    std::string first;
    for (const auto& args : spellings) {
        std::vector<std::string> withQuiet = args;
        withQuiet.insert(withQuiet.begin(), "-q");
        const auto run = FolvexList(withQuiet);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string list = test::AfterFirstLine(run.out);
        if (first.empty()) first = list;
        EXPECT_EQ(list, first) << args[0] << " " << args[1];
    }
    EXPECT_EQ(first,
              "by Folvex1.0 beta3, using the rule [Dirs only].\nDirectory depth: 2 level(s).\n\n"
              "Demo\n\u251C<Docs>\n\u2514<Src>\n  \t\u2514<lib>\n");
}

#ifndef _WIN32
// Not on Windows: it writes through /dev/stdout and a POSIX shell's pipe.
// Standard output gets UTF-8 and LF by default; with the same --charset and
// --eol a list file holds the same bytes, whether standard output is a
// file, a pipe or /dev/stdout.
TEST_F(FolvexListTest, StandardOutputAndAListFileHoldTheSameBytes) {
    const std::string demo = dir / "Demo";
    const auto file = FolvexList({"-q", "--charset", "utf-8", "--eol", "lf", demo, dir / "f.txt"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const std::string expected = test::AfterFirstLine(ReadFile(dir / "f.txt"));
    EXPECT_NE(expected.find("Demo\n\u251C<Docs>\n\u2502\t\u2514a.txt\n"), std::string::npos);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-q", demo},
          {"-q", demo, "-"},
          {"-q", demo, "/dev/stdout"},
          {"-q", "-o", "-", "--charset=utf-8", "--eol=lf", demo}}) {
        const auto run = FolvexList(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string got = test::AfterFirstLine(run.out);
        // /dev/stdout names a list file: the file's default format.
        if (args.back() == "/dev/stdout") {
            EXPECT_TRUE(got.ends_with("\r\n  \t\xA9\xB8main.c\r\n")) << test::Hex(got);
        } else {
            EXPECT_EQ(got, expected) << args.back();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    // Through a pipe, and through /dev/stdout of a pipe.
    for (const std::string target : {"", " /dev/stdout --charset utf-8 --eol lf"}) {
        const std::string command = std::string(FOLVEX_LIST_EXE) + " -q '" + demo + "'" + target +
                                    " | cat > '" + (dir / "piped.txt") + "'";
        const auto run = test::RunProcess({"/bin/sh", "-c", command});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(test::AfterFirstLine(ReadFile(dir / "piped.txt")), expected) << target;
    }
}
#endif

#ifndef _WIN32
// Not on Windows: Windows names are always valid UTF-16, so no name holds such bytes.
// Names that are not UTF-8 are escaped, so every charset gives valid text.
TEST_F(FolvexListTest, ListsOfInvalidNamesAreValidText) {
    WriteFile(dir / "Demo/latin1-caf\xE9.txt", "");
    WriteFile(dir / "Demo/cut-\xE4\xB8", "");
    MakeFolder(dir / "Demo/\xFF\xFE");
    WriteFile(dir / "Demo/\xE4\xB8\xAD\xE6\x96\x87.txt", "");
    struct Case {
        const char* charset;
        const char* iconvName;
    };
    for (const Case c :
         {Case{"utf-8", "UTF-8"}, Case{"gb18030", "GB18030"}, Case{"ascii", "UTF-8"}}) {
        const std::string list = dir / (std::string("list-") + c.charset);
        const auto run =
            FolvexList({"-q", "--charset", c.charset, "--eol", "lf", dir / "Demo", "-"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("latin1-caf\\xE9.txt"), std::string::npos) << c.charset;
        EXPECT_NE(run.out.find("cut-\\xE4\\xB8\n"), std::string::npos) << c.charset;
        EXPECT_NE(run.out.find("<\\xFF\\xFE>"), std::string::npos) << c.charset;
        WriteFile(list, run.out);
        const auto check =
            test::RunProcess({"/usr/bin/iconv", "-f", c.iconvName, "-t", "UTF-32", list});
        EXPECT_EQ(check.exitCode, 0) << c.charset << ": " << check.err;
    }
}
#endif

TEST_F(FolvexListTest, IgnoreAndPatternGlobs) {
    MakeFolder(dir / "Demo/node_modules/pkg");
    WriteFile(dir / "Demo/node_modules/pkg/index.js", "");
    MakeFolder(dir / "Demo/.git");
    WriteFile(dir / "Demo/.git/HEAD", "");
    WriteFile(dir / "Demo/IMG_0001.JPG", "");
    struct Case {
        std::vector<std::string> options;
        std::string expected;  // tree lines, utf-8, LF
    };
    const Case cases[] = {
        {{"-I", ".git|node_modules"},
         "\u251C<Docs>\n\u2502\t\u2514a.txt\n\u251CIMG_0001.JPG\n\u251Creadme.txt\n"
         "\u2514<Src>\n  \t\u251C<lib>\n  \t\u2502\t\u2514x.h\n  \t\u2514main.c\n"},
        {{"-I", ".git", "-I", "node_modules", "-I", "*.txt", "-I", "Src"},
         "\u251C<Docs>\n\u2514IMG_0001.JPG\n"},
        {{"-I", "src|DOCS|*.JPG", "--ignore-case", "-d"},
         "\u251C<.git>\n\u2514<node_modules>\n  \t\u2514<pkg>\n"},
        {{"-P", "*.h|*.c", "-I", ".git|node_modules"},
         "\u251C<Docs>\n\u2514<Src>\n  \t\u251C<lib>\n  \t\u2502\t\u2514x.h\n  \t\u2514main.c\n"},
        {{"-P", "*.jpg", "-I", ".git|node_modules|Src"}, "\u2514<Docs>\n"},
        {{"-P", "*.jpg", "--ignore-case", "-I", ".git|node_modules|Src"},
         "\u251C<Docs>\n\u2514IMG_0001.JPG\n"},
        // Extension rules compare without case.
        {{"-e", "jpg", "-I", ".git|node_modules|Src"}, "\u251C<Docs>\n\u2514IMG_0001.JPG\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), {"-q", "--no-header"});
        args.push_back(dir / "Demo");
        const auto run = FolvexList(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "Demo\n" + c.expected) << c.options[0] << " " << c.options[1];
    }
}

TEST_F(FolvexListTest, ReportAndHeaderOptions) {
    auto run = FolvexList({"--noreport", dir / "Demo"});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("This file was created on "));
    run = FolvexList({"--no-header", "-d", dir / "Demo"});
    EXPECT_EQ(run.err, "3 folders, 0 files\n");
    EXPECT_EQ(run.out, "Demo\n\u251C<Docs>\n\u2514<Src>\n  \t\u2514<lib>\n");
    run = FolvexList({"--no-header", "-d", "--eol", "crlf", "--charset", "gb18030", dir / "Demo",
                      "-o", dir / "o.txt"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(dir / "o.txt"),
              "Demo\r\n\xA9\xC0<Docs>\r\n\xA9\xB8<Src>\r\n  \t\xA9\xB8<lib>\r\n");
}

#ifndef _WIN32
// Not on Windows: it writes through a symbolic link and to /dev/null.
// The list path is written in place whatever the charset: a link to the
// list is written through, a device stays a device, nothing else appears.
TEST_F(FolvexListTest, TheListPathIsWrittenInPlaceInEveryCharset) {
    MakeFolder(dir / "out");
    WriteFile(dir / "out/real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", (dir / "out/list.txt").c_str()), 0);
    for (const char* charset : {"gb18030", "utf-8", "ascii"}) {
        const auto run =
            FolvexList({"-q", "--charset", charset, dir / "Demo", dir / "out/list.txt"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/list.txt")) << charset;
        EXPECT_NE(ReadFile(dir / "out/real.txt").find("readme.txt\r\n"), std::string::npos);
        EXPECT_EQ(test::FolderNames(dir / "out"),
                  (std::vector<std::string>{"list.txt", "real.txt"}));
        const auto null = FolvexList({"-q", "--charset", charset, dir / "Demo", "/dev/null"});
        ASSERT_EQ(null.exitCode, 0) << null.err;
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    }
}
#endif

#ifndef _WIN32
// Not on Windows: its links are made by POSIX calls, and Windows makes them only with a privilege.
TEST_F(FolvexListTest, LinksAreEnteredOnlyWithFollowAndLoopsEnd) {
    ASSERT_EQ(::symlink("..", (dir / "Demo/Src/lib/up").c_str()), 0);
    ASSERT_EQ(::symlink("Src", (dir / "Demo/to-src").c_str()), 0);
    auto run = FolvexList({"-d", "--no-header", dir / "Demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Demo\n\u251C<Docs>\n\u251C<Src>\n\u2502\t\u2514<lib>\n\u2502\t  \t\u2514<up>\n"
              "\u2514<to-src>\n");
    run = FolvexList({"-dl", "--no-header", dir / "Demo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // up leads back to Src, which is on the path: listed once, not entered.
    EXPECT_EQ(run.out,
              "Demo\n\u251C<Docs>\n\u251C<Src>\n\u2502\t\u2514<lib>\n\u2502\t  \t\u2514<up>\n"
              "\u2514<to-src>\n  \t\u2514<lib>\n  \t  \t\u2514<up>\n");
    EXPECT_EQ(run.err, "7 folders, 0 files\n");
}
#endif

#ifndef _WIN32
// Not on Windows: it mounts file systems in a mount namespace.
TEST_F(FolvexListTest, OneFileSystemDoesNotEnterOtherMounts) {
    if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    MakeFolder(dir / "Demo/Docs/mnt");
    test::ScopedMount mount;
    if (auto failed = mount.Mount("tmpfs", dir / "Demo/Docs/mnt", "tmpfs", 0, "size=1m");
        !failed.empty()) {
        GTEST_SKIP() << "a file system cannot be mounted here: " << failed;
    }
    WriteFile(dir / "Demo/Docs/mnt/inside", "");
    auto run = FolvexList({"-q", "--no-header", "-L2", dir / "Demo/Docs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Docs\n\u251Ca.txt\n\u2514<mnt>\n  \t\u2514inside\n");
    run = FolvexList({"-q", "--no-header", "-x", dir / "Demo/Docs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Docs\n\u251Ca.txt\n\u2514<mnt>\n");
}
#endif

// A list file that another program holds with an fcntl lock used to be
// emptied and rewritten.
TEST_F(FolvexListTest, AListFileHeldByAnFcntlLockIsAFileError) {
    WriteFile(dir / "held.txt", "keep me");
    test::FcntlLockHolder other(dir / "held.txt");
    ASSERT_TRUE(other.Held());
    const auto run = FolvexList({"-q", dir / "Demo", dir / "held.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "File error.\n");
    EXPECT_EQ(ReadFile(dir / "held.txt"), "keep me");
}

#ifndef _WIN32
// Not on Windows: it fills a small mounted file system.
// A disk that fills up mid-list: status 1 and the cause, never success. A
// list file that was there keeps what was written; one the run made goes.
TEST_F(FolvexListTest, AFullDiskEndsTheRunWithItsMessage) {
    if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    MakeFolder(dir / "small");
    test::ScopedMount mount;
    if (auto failed = mount.Mount("tmpfs", dir / "small", "tmpfs", 0, "size=64k");
        !failed.empty()) {
        GTEST_SKIP() << "a file system cannot be mounted here: " << failed;
    }
    MakeFolder(dir / "many");
    for (int i = 0; i < 4000; ++i)
        WriteFile(dir / ("many/a file with a long name, number " + std::to_string(i)), "");
    const auto whole = FolvexList({"-q", dir / "many", dir / "whole.txt"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_GT(ReadFile(dir / "whole.txt").size(), 2u * 64 * 1024);
    WriteFile(dir / "small/old.txt", "the list of yesterday");
    for (const char* name : {"old.txt", "new.txt"}) {
        const std::string path = dir / (std::string("small/") + name);
        const auto run = FolvexList({"-q", dir / "many", path});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_EQ(run.err, "Disk full while accessing " + path + ".\n");
    }
    const std::string kept = ReadFile(dir / "small/old.txt");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_TRUE(
        test::AfterFirstLine(ReadFile(dir / "whole.txt")).starts_with(test::AfterFirstLine(kept)));
    EXPECT_FALSE(std::filesystem::exists(dir / "small/new.txt"));
}
#endif

#ifndef _WIN32
// Not on Windows: Windows has no /proc.
// /proc holds links back to / in every process (root, cwd): they are not
// entered, so the walk ends.
TEST_F(FolvexListTest, ProcEndsQuickly) {
    if (!std::filesystem::exists("/proc/self/root")) GTEST_SKIP() << "no /proc here";
    const auto run = FolvexList({"-q", "-d", "/proc", "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}
#endif

}  // namespace
}  // namespace folvex
