// folvex-list run as a program: arguments, messages, exit status, files.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>

#include "job/ListJob.h"
#include "platform/HostPath.h"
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
        args.push_back("-o");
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
    auto run = FolvexList({"--quiet", "Demo/./", "-o", "out/../list.txt"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string list = ReadFile(dir / "list.txt");
    EXPECT_NE(list.find("\r\n\r\nDemo\r\n"), std::string::npos) << list;

    run = FolvexList({"--quiet", "-d", "lnk/..", "-o", "lnk/../../list.txt"}, dir / "out");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    list = ReadFile(dir / "Demo/list.txt");
    EXPECT_TRUE(list.ends_with("\r\n\r\nSrc\r\n\xA9\xB8<lib>\r\n")) << list;

    run = FolvexList({"--quiet", "missing/..", "-o", "list.txt"}, dir / "out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "folvex-list: missing/..: The folder does not exists.\n");
}

// An absolute folder ending in ".." used to be taken as a folder named "..":
// --default-name wrote ".._List[...].txt" inside the folder before it
// (through a link, inside the link's target) and the root line read "..".
TEST_F(FolvexListTest, AbsolutePathsAreTakenAsTheHostTakesThem) {
    MakeFolder(dir / "out");
    ASSERT_EQ(::symlink((dir / "Demo/Src/lib").c_str(), (dir / "out/lnk").c_str()), 0);
    const std::string real = std::filesystem::canonical(dir.path()).string();
    auto run = FolvexList({"-d", "--default-name", dir / "out/lnk/.."});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string list = real + "/Demo/Src_List[Dirs Only].txt";
    EXPECT_EQ(run.err, "List file: " + list + "\n1 folder, 0 files\n");
    EXPECT_TRUE(ReadFile(list).ends_with("\r\n\r\nSrc\r\n\xA9\xB8<lib>\r\n")) << ReadFile(list);
    EXPECT_EQ(test::FolderNames(dir / "Demo/Src/lib"), (std::vector<std::string>{"x.h"}));

    run = FolvexList({"--quiet", "-d", dir / "Demo/Docs/..", "-o", dir / "Demo/Src/./lib/../../l.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(
        ReadFile(dir / "Demo/l.txt")
            .ends_with("\r\n\r\nDemo\r\n\xA9\xC0<Docs>\r\n\xA9\xB8<Src>\r\n  \t\xA9\xB8<lib>\r\n"))
        << ReadFile(dir / "Demo/l.txt");
}
#endif

TEST_F(FolvexListTest, AnExistingListFileIsReplacedWithoutAQuestion) {
    WriteFile(dir / "list.txt", std::string(10000, '#'));
    const auto run = FolvexList({"--quiet", dir / "Demo", "-o", dir / "list.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "list.txt").find('#'), std::string::npos);
}

TEST_F(FolvexListTest, CharsetsOfAListFile) {
    ASSERT_EQ(FolvexList({"--quiet", "-d", "--charset", "utf-8", dir / "Demo", "-o", dir / "u.txt"}).exitCode,
              0);
    EXPECT_TRUE(ReadFile(dir / "u.txt")
                    .ends_with("\r\nDemo\r\n\u251C<Docs>\r\n\u2514<Src>\r\n  \t\u2514<lib>\r\n"));
    ASSERT_EQ(FolvexList({"--quiet", "-d", "--charset", "ascii", dir / "Demo", "-o", dir / "a.txt"}).exitCode,
              0);
    EXPECT_TRUE(
        ReadFile(dir / "a.txt").ends_with("\r\nDemo\r\n|-<Docs>\r\n`-<Src>\r\n  \t`-<lib>\r\n"));
}

TEST_F(FolvexListTest, FailuresGiveTheMessageAndStatus1) {
    WriteFile(dir / "plain", "");
    const std::string noSuch = dir / "no" + kPathSeparator + "such" + kPathSeparator + "l.txt";
    struct Case {
        std::vector<std::string> args;
        std::string message;  // after "folvex-list: "
    };
    const Case cases[] = {
        {{"", "-o", dir / "l.txt"}, "Please select a folder first.\n"},
        {{dir / "Demo", "-o", ""}, "Please specify the list file path and name.\n"},
        {{dir / "missing", "-o", dir / "l.txt"}, dir / "missing: The folder does not exists.\n"},
        {{dir / "Demo", dir / "missing"}, dir / "missing: The folder does not exists.\n"},
        {{dir / "Demo", "-o", noSuch}, noSuch + ": Invalid file path.\n"},
        {{dir / "Demo", "-o", dir / "Demo"}, dir / "Demo: Access denied.\n"},
#ifndef _WIN32  // Windows has no /dev/full
        {{dir / "Demo", "-o", "/dev/full"}, "Disk full while accessing /dev/full.\n"},
#endif
    };
    for (const Case& c : cases) {
        const auto run = FolvexList(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err, "folvex-list: " + c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l.txt"));
}

// `folvex-list src notes.txt` once replaced notes.txt with the list of src:
// an operand that is a file is refused before anything is written, whatever
// its place.
TEST_F(FolvexListTest, AFileOperandIsRefusedBeforeAnythingIsWritten) {
    WriteFile(dir / "notes.txt", "keep");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{dir / "Demo", dir / "notes.txt"},
          std::vector<std::string>{dir / "notes.txt", dir / "Demo", "-o", dir / "l.txt"}}) {
        const auto run = FolvexList(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "folvex-list: " + dir / "notes.txt" +
                               ": not a folder; folvex-list lists folders (write a list file "
                               "with -o FILE)\n");
    }
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / "l.txt"));
}

#ifndef _WIN32
// Not on Windows: it limits descriptors with a POSIX shell's ulimit.
// A chain of `levels` nested folders "d" below `top`, with a file in each.
void MakeChain(const std::string& top, int levels) {
    std::string folder = top;
    MakeFolder(folder);
    for (int level = 0; level < levels; ++level) {
        folder += "/d";
        MakeFolder(folder);
        WriteFile(folder + "/z", "");
    }
}

// Out of descriptors partway down (a shell's ulimit -n far below any
// ordinary one): status 1, a message that names the folder, and the list
// holds the lines before it. (Such a walk used to end quietly with an
// incomplete list and status 0.) The walk reads its folders itself here:
// under the sanitizers a thread's first virtual call needs descriptors of
// its own; that read-ahead fails exactly where this walk fails is checked in
// the enumeration's tests.
TEST_F(FolvexListTest, RunningOutOfDescriptorsFailsTheJob) {
    // Deep enough that even the folders kept open at every 64th level need
    // more descriptors than these limits leave.
    MakeChain(dir / "chain", 1100);
    ASSERT_EQ(FolvexList({"--quiet", dir / "chain", "-o", dir / "full.txt"}).exitCode, 0);
    const std::string full = test::AfterFirstLine(ReadFile(dir / "full.txt"));
    for (const int limit : {12, 24}) {
        const auto run = RunProcess(
            {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
             FOLVEX_LIST_EXE, "--quiet", "--threads", "1", dir / "chain", "-o", dir / "cut.txt"});
        EXPECT_EQ(run.exitCode, 1) << limit;
        EXPECT_TRUE(run.err.starts_with("folvex-list: " + dir / "chain/d/d")) << run.err;
        EXPECT_TRUE(
            run.err.ends_with(" could not be opened because there are too many open files.\n"))
            << run.err;
        const std::string cut = test::AfterFirstLine(ReadFile(dir / "cut.txt"));
        EXPECT_LT(cut.size(), full.size()) << limit;
        EXPECT_TRUE(full.starts_with(cut)) << limit;
    }
}
#endif

#ifndef _WIN32
// Not on Windows: it limits descriptors with a POSIX shell's ulimit.
// 1,100 nested folders list whole with 256 descriptors, the walk reading
// its folders itself and with the read-ahead's threads: beyond a budget,
// folders are not held open but opened again by their names. (The walk
// kept one descriptor per level and failed after about 250 levels here,
// after 1,022 under the usual limit of 1,024.) The run with threads needs
// no descriptor of the sanitizers' checks: it never runs out.
TEST_F(FolvexListTest, DeepFoldersListWholeUnderAnOrdinaryDescriptorLimit) {
    MakeChain(dir / "chain", 1100);
    ASSERT_EQ(FolvexList({"--quiet", dir / "chain", "-o", dir / "full.txt"}).exitCode, 0);
    const std::string full = test::AfterFirstLine(ReadFile(dir / "full.txt"));
    // Three header lines after the first, the root line, a folder and a file
    // per level.
    ASSERT_EQ(std::count(full.begin(), full.end(), '\n'), 3 + 1 + 2 * 1100);
    for (const char* threads : {"1", ""}) {
        std::vector<std::string> command = {
            "/bin/sh", "-c", "ulimit -n 256 && exec \"$0\" \"$@\"", FOLVEX_LIST_EXE, "--quiet"};
        if (*threads != '\0') {
            command.push_back("--threads");
            command.push_back(threads);
        }
        command.insert(command.end(), {dir / "chain", "-o", dir / "limited.txt"});
        const auto run = RunProcess(command);
        EXPECT_EQ(run.exitCode, 0) << threads << ": " << run.err;
        EXPECT_EQ(run.err, "") << threads;
        EXPECT_TRUE(test::AfterFirstLine(ReadFile(dir / "limited.txt")) == full) << threads;
    }
}
#endif

#ifndef _WIN32
// Not on Windows: it limits descriptors with a POSIX shell's ulimit.
// A descriptor limit changes nothing in how names are written: the list's
// charsets are converted by code that opens no file. (A converter loaded at
// run time could not open its module when the walk held the last free
// descriptors, and every later valid name came out as \xHH escapes with
// status 0.) The names to convert sit at the bottom of a chain, so that at
// one of the limits the walk itself just fits; below it the walk fails as it
// must.
TEST_F(FolvexListTest, NamesAreConvertedUnderADescriptorLimit) {
    std::string folder = dir / "Names";
    for (int level = 0; level < 6; ++level) {
        folder += "/d";
        MakeFolder(folder);
    }
    WriteFile(folder + "/\xE8\xAF\xB4\xE6\x98\x8E.txt", "");  // 说明.txt
    WriteFile(folder + "/caf\xC3\xA9", "");
    ASSERT_EQ(FolvexList({"--quiet", dir / "Names", "-o", dir / "free.txt"}).exitCode, 0);
    const std::string full = test::AfterFirstLine(ReadFile(dir / "free.txt"));
    std::string prefix;
    for (int level = 0; level < 6; ++level) prefix += "  \t";
    ASSERT_TRUE(full.ends_with(prefix +
                               "\xA9\xC0"
                               "caf\xA8\xA6\r\n" +
                               prefix + "\xA9\xB8\xCB\xB5\xC3\xF7.txt\r\n"))
        << test::Hex(full);
    // From too few descriptors for the walk up to a few more than it needs.
    // A run that fails has its own test above (under the sanitizers it may
    // also end in their report); here it must not leave a changed list.
    int succeeded = 0;
    for (int limit = 6; limit <= 64 && succeeded < 3; ++limit) {
        const auto run = RunProcess(
            {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
             FOLVEX_LIST_EXE, "--quiet", "--threads", "1", dir / "Names", "-o", dir / "cut.txt"});
        const std::string cut = test::AfterFirstLine(ReadFile(dir / "cut.txt"));
        if (run.exitCode == 0) {
            ++succeeded;
            EXPECT_EQ(cut, full) << limit;
        } else {
            EXPECT_TRUE(full.starts_with(cut)) << limit << ": " << run.err;
        }
    }
    EXPECT_GT(succeeded, 0);
}
#endif

TEST_F(FolvexListTest, BadUsageGivesOneLineAndAHint) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    const Case cases[] = {
        {{"--level", "0", dir / "Demo", "-o", dir / "l"},
         "the level must be a whole number of 1 or more: '0'"},
        {{"-Lx", dir / "Demo", "-o", dir / "l"}, "the level must be a whole number of 1 or more: 'x'"},
        {{"--threads", "0", dir / "Demo", "-o", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '0'"},
        {{"--threads=65", dir / "Demo", "-o", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '65'"},
        {{"--threads", "2x", dir / "Demo", "-o", dir / "l"},
         "the number of threads must be a whole number from 1 to 64: '2x'"},
        {{"-d", "-e", "txt", dir / "Demo", "-o", dir / "l"},
         "choose one of --dirs-only, --rule, --ext and --pattern"},
        {{"-P", "*.c", "--rule", "web", dir / "Demo", "-o", dir / "l"},
         "choose one of --dirs-only, --rule, --ext and --pattern"},
        {{"--rule-name", "n", dir / "Demo", "-o", dir / "l"}, "--rule-name goes with --ext or --pattern"},
        {{"--charset", "latin1", dir / "Demo", "-o", dir / "l"},
         "unknown charset 'latin1' (gb18030, utf-8, ascii or cp437)"},
        {{"--hyperlink=maybe", dir / "Demo"},
         "unknown hyperlink choice 'maybe' (auto, always or never)"},
        {{"-J", "--hyperlink", dir / "Demo"}, "--hyperlink goes with --format list"},
        {{"--diff", "-p", dir / "old.json", dir / "Demo"},
         "--diff shows sizes and times only: -p, -u, -g, --inodes, --device and -F go with a "
         "folder's list"},
        {{"--catalog", "--inodes", dir / "old.json"},
         "--catalog shows sizes and times only: -p, -u, -g, --inodes, --device and -F go with a "
         "folder's list"},
        {{"--diff", "--hyperlink=always", dir / "old.json", dir / "Demo"},
         "--diff makes no links: --hyperlink goes with a folder's list"},
        {{"--eol=cr", dir / "Demo"}, "unknown line end 'cr' (crlf or lf)"},
        {{"--authority", "nas", dir / "Demo"}, "--authority goes with --hyperlink"},
        {{"--hyperlink", "--authority=nas\x1b]8;;x", dir / "Demo"},
         "--authority takes a host name: letters, digits and -._~:@[]% only"},
        {{"--hyperlink", "--authority", "nas/share", dir / "Demo"},
         "--authority takes a host name: letters, digits and -._~:@[]% only"},
        {{"--bogus", dir / "Demo", "-o", dir / "l"}, "unknown option --bogus"},
        {{"-dz", dir / "Demo", "-o", dir / "l"}, "unknown option -z"},
        // A letter not at the end of its bundle, after a long option.
        {{"--quiet", "-zd", dir / "Demo"}, "unknown option -z"},
        // These read "unknown option -" and a byte, "unknown option -d",
        // and "unknown option --in".
        {{"--quiet=1", dir / "Demo"}, "option --quiet takes no value"},
        {{"--dirs-only=x", dir / "Demo"}, "option --dirs-only takes no value"},
        {{"--in", dir / "Demo"}, "option --in is ambiguous (--inodes, --info, --infofile)"},
        {{"--bogus=1", dir / "Demo"}, "unknown option --bogus=1"},
        {{"--default-name", dir / "Demo", "-o", dir / "l"},
         "--default-name and -o exclude each other"},
        {{"--default-name", dir / "Demo", dir / "Demo"},
         "--default-name names the list of one FOLDER"},
        {{"--diff", dir / "old.json"},
         "--diff compares two: OLD (a JSON snapshot) and NEW (a snapshot or a folder)"},
        {{"--diff", "--du", dir / "old.json", dir / "Demo"}, "--du does not go with --diff"},
        {{"--all", dir / "Demo"}, "--all goes with --diff"},
        {{"--catalog"}, "--catalog needs one or more JSON snapshots"},
        {{"--catalog", "-J", dir / "old.json"}, "--catalog writes an HTML page"},
        {{"--catalog", "--diff", dir / "a.json", dir / "b.json"},
         "--catalog and --diff exclude each other"},
        {{"--sort", "age", dir / "Demo"},
         "unknown sort key 'age' (name, version, size, mtime, ctime or none)"},
        {{"--filelimit", "0", dir / "Demo"},
         "the file limit must be a whole number of 1 or more: '0'"},
        {{"--color=sometimes", dir / "Demo"},
         "unknown colour choice 'sometimes' (auto, always or never)"},
        {{"--rule"}, "option --rule needs a value"},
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
    EXPECT_TRUE(help.out.starts_with("Usage: folvex-list [OPTION]... [FOLDER]...\n"));
    for (const char* option :
         {"--dirs-only", "--follow", "--ignore", "--pattern", "--charset", "--eol", "--noreport",
          "--no-header", "--default-name", "--version", "--threads", "--gitignore", "--prune",
          "--filelimit", "--dirsfirst", "--filesfirst", "--sort", "--color", "--list-rules"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const auto version = FolvexList({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "folvex-list (Folvex) 1.0 beta3\n");
}

#ifndef _WIN32
// Not on Windows: a POSIX shell closes the streams.
// --help and --version that cannot be written used to end with status 0.
TEST_F(FolvexListTest, HelpAndVersionThatCannotBeWrittenFail) {
    for (const char* option : {"--help", "--version"}) {
        for (const char* redirection : {">&-", ">/dev/full"}) {
            const auto run = RunProcess({"/bin/sh", "-c",
                                         std::string("exec \"$0\" ") + option + " " + redirection,
                                         FOLVEX_LIST_EXE});
            EXPECT_EQ(run.exitCode, 1) << option << " " << redirection;
            EXPECT_TRUE(run.err.starts_with("folvex-list: standard output could not be written: "))
                << option << " " << redirection << ": " << run.err;
        }
        const auto written = FolvexList({option});
        EXPECT_EQ(written.exitCode, 0) << option;
        EXPECT_EQ(written.err, "");
    }
}
#endif

// Bundled short options, attached values and long forms with '=' are the
// same request as the spelled-out one, wherever they stand.
TEST_F(FolvexListTest, OptionSpellingsOfOneRequestGiveOneList) {
    const std::vector<std::vector<std::string>> spellings = {
        {"-d", "-L", "2", dir / "Demo"},
        {"-dL2", dir / "Demo"},
        {"-dL", "2", dir / "Demo"},
        {"-d", "-L2", dir / "Demo", "-o", "-"},
        {"--dirs-only", "--level=2", dir / "Demo"},
        {dir / "Demo", "-a", "--level", "2", "-d"},
        {"-adL2", "-o", "-", "--", dir / "Demo"},
        {"-dL2", "--threads", "1", dir / "Demo"},
        {"-dL2", "--threads=5", dir / "Demo"},
    };
    std::string first;
    for (const auto& args : spellings) {
        std::vector<std::string> withQuiet = args;
        withQuiet.insert(withQuiet.begin(), "--quiet");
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
    const auto file = FolvexList({"--quiet", "--charset", "utf-8", "--eol", "lf", demo, "-o", dir / "f.txt"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const std::string expected = test::AfterFirstLine(ReadFile(dir / "f.txt"));
    EXPECT_NE(expected.find("Demo\n\u251C<Docs>\n\u2502\t\u2514a.txt\n"), std::string::npos);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--quiet", demo},
          {"--quiet", demo, "-o", "-"},
          {"--quiet", demo, "-o", "/dev/stdout"},
          {"--quiet", "-o", "-", "--charset=utf-8", "--eol=lf", demo}}) {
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
    for (const std::string target : {"", " -o /dev/stdout --charset utf-8 --eol lf"}) {
        const std::string command = std::string(FOLVEX_LIST_EXE) + " --quiet '" + demo + "'" + target +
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
            FolvexList({"--quiet", "--charset", c.charset, "--eol", "lf", dir / "Demo", "-o", "-"});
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
        args.insert(args.begin(), {"--quiet", "--no-header"});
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
    // -f: each name after the path of its folder, joined as the host joins
    // paths (on Windows they were joined with '/').
    run = FolvexList({"--no-header", "-d", "-i", "-f", dir / "Demo"});
    const std::string demo = dir / "Demo";
    const std::string sep(1, kPathSeparator);
    EXPECT_EQ(run.out, "Demo\n<" + demo + sep + "Docs>\n<" + demo + sep + "Src>\n<" + demo + sep +
                           "Src" + sep + "lib>\n");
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
            FolvexList({"--quiet", "--charset", charset, dir / "Demo", "-o", dir / "out/list.txt"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/list.txt")) << charset;
        EXPECT_NE(ReadFile(dir / "out/real.txt").find("readme.txt\r\n"), std::string::npos);
        EXPECT_EQ(test::FolderNames(dir / "out"),
                  (std::vector<std::string>{"list.txt", "real.txt"}));
        const auto null = FolvexList({"--quiet", "--charset", charset, dir / "Demo", "-o", "/dev/null"});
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
    auto run = FolvexList({"--quiet", "--no-header", "-L2", dir / "Demo/Docs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Docs\n\u251Ca.txt\n\u2514<mnt>\n  \t\u2514inside\n");
    run = FolvexList({"--quiet", "--no-header", "-x", dir / "Demo/Docs"});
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
    const auto run = FolvexList({"--quiet", dir / "Demo", "-o", dir / "held.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "folvex-list: " + dir / "held.txt: File error.\n");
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
    const auto whole = FolvexList({"--quiet", dir / "many", "-o", dir / "whole.txt"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_GT(ReadFile(dir / "whole.txt").size(), 2u * 64 * 1024);
    WriteFile(dir / "small/old.txt", "the list of yesterday");
    for (const char* name : {"old.txt", "new.txt"}) {
        const std::string path = dir / (std::string("small/") + name);
        const auto run = FolvexList({"--quiet", dir / "many", "-o", path});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_EQ(run.err, "folvex-list: Disk full while accessing " + path + ".\n");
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
    const auto run = FolvexList({"--quiet", "-d", "/proc", "-o", "/dev/null"});
    // Some process folders may refuse to be read, even by root in a
    // container: each is named, and the status says so.
    EXPECT_EQ(run.exitCode, run.err.empty() ? 0 : 3) << run.err;
    std::size_t at = 0;
    while (at < run.err.size()) {
        const std::size_t end = run.err.find('\n', at);
        const std::string line = run.err.substr(at, end - at);
        EXPECT_TRUE(line.starts_with("folvex-list: /proc/") &&
                    line.ends_with(": Permission denied"))
            << line;
        at = end == std::string::npos ? run.err.size() : end + 1;
    }
}
#endif

#ifndef _WIN32
// Not on Windows: a pseudo-terminal and a fork.
// Whether a text holds a byte or character that a terminal acts on: C0
// controls but the line feed, DEL, C1 controls, bidirectional controls.
bool HoldsTerminalControls(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    }
    for (const std::string_view control : {"\xC2\x9B", "\xC2\x85", "\xE2\x80\xAE", "\xE2\x81\xA6"})
        if (text.find(control) != std::string_view::npos) return true;
    return false;
}

// What a program writes to a terminal: standard output and standard error on
// a pseudo-terminal, read to the end.
std::string RunOnTerminal(std::vector<std::string> args) {
    args.insert(args.begin(), FOLVEX_LIST_EXE);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    if (pid < 0) return shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return shown;
}

// A folder named with an xterm title sequence changed the terminal's title
// through "List file:"; names of a list shown on a terminal could reorder
// or control it. Standard error and the terminal get escapes, the list file
// keeps the name's characters.
TEST_F(FolvexListTest, PathsAndNamesReachATerminalEscaped) {
    const std::string title = "x\x1B]0;PWNED\x07";
    const std::string c1AndBidi =
        "c1\xC2\x9B"
        "2J \xE2\x80\xAEtxt.exe";
    MakeFolder(dir / title);
    WriteFile(dir / (title + "/" + c1AndBidi), "");
    const std::string list = dir / (title + "_List[All Dirs and Files].txt");

    auto run = FolvexList({"--default-name", "--charset", "utf-8", dir / title});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "List file: " + dir.path() +
                  "/x\\x1B]0;PWNED\\x07_List[All Dirs and Files].txt\n0 folders, 1 file\n");
    // C0 controls are escaped in the file as well; C1 and bidirectional
    // controls are characters of the name there.
    EXPECT_TRUE(ReadFile(list).ends_with("\r\nx\\x1B]0;PWNED\\x07\r\n\u2514" + c1AndBidi + "\r\n"))
        << test::Hex(ReadFile(list));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string shown;  // a part of the message, escaped
    };
    const Case cases[] = {
        {"usage error",
         {"--charset", "\x1B[2J\xC2\x9B", dir / "Demo"},
         "unknown charset '\\x1B[2J\\xC2\\x9B'"},
        {"unknown rule",
         {"--rule", "\xE2\x80\xAE\x1B]0;x\x07", dir / "Demo", "-o", dir / "l.txt"},
         "unknown rule: \\xE2\\x80\\xAE\\x1B]0;x\\x07\n"},
        {"list file of a failed write",
         {dir / "Demo", "-o", "/dev/full"},
         "Disk full while accessing /dev/full."},
        {"derived list file", {"--default-name", "--quiet", dir / title}, "x\\x1B]0;PWNED\\x07_List"},
    };
    for (const Case& c : cases) {
        run = FolvexList(c.args);
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(HoldsTerminalControls(run.err)) << c.what << ": " << test::Hex(run.err);
    }

    // The list itself on a terminal; through a pipe it keeps the characters.
    std::string shown = RunOnTerminal({"--quiet", "--no-header", dir / title});
    std::erase(shown, '\r');  // the terminal's line ends
    EXPECT_NE(shown.find("c1\\xC2\\x9B2J \\xE2\\x80\\xAEtxt.exe"), std::string::npos) << shown;
    EXPECT_FALSE(HoldsTerminalControls(shown)) << test::Hex(shown);
    run = FolvexList({"--quiet", "--no-header", dir / title});
    EXPECT_EQ(run.out, "x\\x1B]0;PWNED\\x07\n\u2514" + c1AndBidi + "\n");
}
#endif

#ifndef _WIN32
// Not on Windows: it takes folder permissions away by POSIX mode bits, as a
// user other than root.
//
// Guards against folders that could not be read passing unnoticed: each is
// named on standard error, the summary counts them, and the exit status is
// 3 while the list is written whole around them.
int ListAsOrdinaryUser(const std::string& top) {
    const std::vector<std::vector<std::string>> runs = {
        {FOLVEX_LIST_EXE, top + "/root", "-o", top + "/list.txt"},
        {FOLVEX_LIST_EXE, "--quiet", top + "/root", "-o", top + "/quiet.txt"},
    };
    int status = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const test::ProcessResult run = RunProcess(runs[i]);
        WriteFile(top + "/err" + std::to_string(i), run.err);
        status = status * 16 + run.exitCode;
    }
    return status;
}

TEST_F(FolvexListTest, FoldersThatCannotBeReadAreNamedAndGiveTheirOwnExitStatus) {
    ::chmod(dir.path().c_str(), 0777);
    MakeFolder(dir / "root/a/locked/deep");
    WriteFile(dir / "root/a/locked/secret", "");
    MakeFolder(dir / "root/b/locked");
    WriteFile(dir / "root/b/open.txt", "");
    for (const char* folder : {"root", "root/a", "root/b"}) ::chmod((dir / folder).c_str(), 0777);
    ::chmod((dir / "root/a/locked").c_str(), 0);
    ::chmod((dir / "root/b/locked").c_str(), 0);
    const int statuses = test::RunWithoutRoot(ListAsOrdinaryUser, dir.path());
    ::chmod((dir / "root/a/locked").c_str(), 0755);
    ::chmod((dir / "root/b/locked").c_str(), 0755);
    ASSERT_NE(statuses, -1) << "could not run as an ordinary user";
    EXPECT_EQ(statuses, 3 * 16 + 3) << "both runs: written, some folders not read";

    const std::string a = dir / "root/a/locked";
    const std::string b = dir / "root/b/locked";
    const std::string named = "folvex-list: " + a + ": Permission denied\n" + "folvex-list: " + b +
                              ": Permission denied\n";
    EXPECT_EQ(ReadFile(dir / "err0"),
              named + "4 folders, 1 file\n2 folders could not be read: " + a + ", " + b + "\n");
    EXPECT_EQ(ReadFile(dir / "err1"), named) << "--quiet keeps the names, not the summary";
    // The lines after the header's five.
    std::string list = ReadFile(dir / "list.txt");
    for (int line = 0; line < 5; ++line) list.erase(0, list.find('\n') + 1);
    EXPECT_EQ(list,
              "\xA9\xC0<a>\r\n"
              "\xA9\xA6\t\xA9\xB8<locked>\r\n"
              "\xA9\xB8<b>\r\n"
              "  \t\xA9\xC0<locked>\r\n"
              "  \t\xA9\xB8open.txt\r\n");
}
#endif

}  // namespace
}  // namespace folvex
