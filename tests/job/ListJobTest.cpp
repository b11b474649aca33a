/*
 * Runs WriteTreeList from end to end and checks both the bytes left on disk and the ListJobResult
 * handed back. Most trees come from a FakeFolderSource passed in through ListJobHooks, whose clock
 * is often fixed as well, so that two runs over one tree can be compared byte for byte. The tests
 * go from the exact text of a small list to opens that are refused, writes that fail and walks
 * that are stopped. For a list cut short, a complete list of the same tree is written first, and
 * what was kept must be a prefix of it.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "job/ListJob.h"
#include "platform/StdioFile.h"
#include "res/StringTable.h"
#ifndef _WIN32
#include "support/FileFaults.h"
#endif
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Hex;
using test::Node;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// tm counts years from 1900 and months from 0, so 103 and 2 stand for March 2003. The weekday
// stays 0, which does not fit the date; the header line prints none.
std::tm March5th2003() {
    std::tm t{};
    t.tm_year = 2003 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    return t;
}

// The lines add up as 49 + 49 + 30 + 2 for the header and its blank line, 6 for the root line,
// then 10 + 9 + 12 for the folders, 167 in all. An entry with a later sibling starts with A9 C0,
// the last one in its folder with A9 B8.
TEST(ListJobTest, WorkedExampleIsTheComplete167ByteFile) {
    TempDir dir;
    const Node tree = test::WorkedExampleTree();
    FakeFolderSource source(test::HostPath("/data/Demo"), tree);
    ListJobHooks environment;
    environment.now = March5th2003;
    environment.source = &source;
    const auto result =
        WriteTreeList(test::HostPath("/data/Demo"), dir / "list.txt", 1, "", {}, 0, 0, environment);
    ASSERT_TRUE(result.Succeeded());
    const std::string expected =
        "This file was created on March 05, 2003, 09:07,\r\n"
        "by Folvex1.0 beta3, using the rule [Dirs only].\r\n"
        "Directory depth: all levels.\r\n"
        "\r\n"
        "Demo\r\n"
        "\xA9\xC0<Docs>\r\n"
        "\xA9\xB8<Src>\r\n"
        "  \t\xA9\xB8<lib>\r\n";
    // Guards the literal above: a slip in typing it stops the test here, before the job is blamed
    // for a difference.
    ASSERT_EQ(expected.size(), 167u);
    const std::string got = ReadFile(dir / "list.txt");
    EXPECT_EQ(got, expected) << "got:      " << Hex(got) << "\nexpected: " << Hex(expected);
    // Docs, Src and lib; the root folder Demo is not counted.
    EXPECT_EQ(result.progress.folders, 3u);
    EXPECT_EQ(result.progress.files, 0u);
}

TEST(ListJobTest, HeaderLinesFollowModeLevelsAndTitle) {
    struct Case {
        const char* name;
        std::string folder;
        int mode;
        std::string rule;
        int levelMode, levels;
        bool titleLoads;
        std::string expectedHeader;
    };
    // Mode 0 prints a fixed name and drops the rule text "ignored", mode 1 prints "Dirs only", and
    // mode 2 prints the rule it was given. Level mode 1 prints the number of levels, while -1
    // gives "unknown error" even with levels at 5, and the job still succeeds. In the last row the
    // UTF-8 bytes C3 BC have to reach the file as A8 B9.
    const Case cases[] = {
        {"all dirs and files", test::HostPath("/d/Demo"), 0, "ignored", 0, 0, true,
         "by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\nDirectory depth: all "
         "levels.\r\n\r\nDemo\r\n"},
        {"user rule, two levels", test::HostPath("/d/Demo/"), 2, "Headers", 1, 2, true,
         "by Folvex1.0 beta3, using the rule [Headers].\r\nDirectory depth: 2 "
         "level(s).\r\n\r\nDemo\r\n"},
        {"one level", test::HostPath("/d/Demo"), 1, "", 1, 1, true,
         "by Folvex1.0 beta3, using the rule [Dirs only].\r\nDirectory depth: 1 "
         "level(s).\r\n\r\nDemo\r\n"},
        {"unknown level mode", test::HostPath("/d/Demo"), 0, "", -1, 5, true,
         "by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\nDirectory depth: unknown "
         "error.\r\n\r\nDemo\r\n"},
        {"title missing", test::HostPath("/d/Demo"), 0, "", 0, 0, false,
         "by Folvex, using the rule [All Dirs and Files].\r\nDirectory depth: all "
         "levels.\r\n\r\nDemo\r\n"},
        {"root of the tree", "/", 0, "", 0, 0, true,
         "by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\nDirectory depth: all "
         "levels.\r\n\r\n/\r\n"},
        {"rule name in GB18030", test::HostPath("/d/Demo"), 2, "Bilder \xC3\xBC", 0, 0, true,
         "by Folvex1.0 beta3, using the rule [Bilder \xA8\xB9].\r\nDirectory depth: all "
         "levels.\r\n\r\nDemo\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The node's name "x" must not show up: the root line is taken from the folder path. With
        // no entries below it, the file ends after that line, so the whole file can be compared.
        const Node empty = Node::Folder("x");
        FakeFolderSource source(c.folder, empty);
        ListJobHooks environment;
        environment.now = March5th2003;
        environment.source = &source;
        // Returning false leaves the title unset, and the header then falls back to plain "Folvex"
        // without a version.
        environment.loadTitle = [&c](std::string& title) {
            if (c.titleLoads) title = "Folvex1.0 beta3";
            return c.titleLoads;
        };
        ASSERT_TRUE(WriteTreeList(c.folder, dir / "l", c.mode, c.rule, {}, c.levelMode, c.levels,
                                  environment)
                        .Succeeded());
        EXPECT_EQ(ReadFile(dir / "l"),
                  "This file was created on March 05, 2003, 09:07,\r\n" + c.expectedHeader)
            << c.name;
    }
}

TEST(ListJobTest, RootLineName) {
    struct Case {
        const char* folder;
        char separator;
        const char* expected;
    };
    // The separator is an argument, so both path styles are tested on any host. A trailing
    // separator is dropped before the last name is taken: "C:\\Demo\\" gives "Demo". Bare roots
    // differ: "/" stays, as nothing else would be left, but "C:\\" becomes "C:".
    const Case cases[] = {
        {"/home/ann/Demo", '/', "Demo"}, {"/home/ann/Demo/", '/', "Demo"}, {"/", '/', "/"},
        {"C:\\Demo", '\\', "Demo"},      {"C:\\Demo\\", '\\', "Demo"},     {"C:\\", '\\', "C:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootLineName(c.folder, c.separator), c.expected) << c.folder;
}

#ifndef _WIN32
// Not on Windows: a symbolic link and POSIX paths.
// A folder given as "..." or "." has its own name on the root line, never
// the dots (which it used to read). Through a link, ".." is the parent of
// the link's target, as for every program given that path.
TEST(ListJobTest, RootLineNameOfDots) {
    TempDir dir;
    test::MakeFolder(dir / "Demo/Src/lib");
    ASSERT_EQ(::symlink((dir / "Demo/Src/lib").c_str(), (dir / "lnk").c_str()), 0);
    EXPECT_EQ(RootLineName(dir / "Demo/Src/..", '/'), "Demo");
    EXPECT_EQ(RootLineName(dir / "Demo/Src/.", '/'), "Src");
    EXPECT_EQ(RootLineName(dir / "Demo/Src/./", '/'), "Src");
    // Cancelling "lnk/.." as text would give the name of the temporary folder. The link has to be
    // followed first, to Demo/Src/lib, and the parent of that is Src.
    EXPECT_EQ(RootLineName(dir / "lnk/..", '/'), "Src");
    EXPECT_EQ(RootLineName("/..", '/'), "/");
}
#endif

TEST(ListJobTest, AnExistingListFileIsReplacedFromItsFirstByte) {
    TempDir dir;
    // Far longer than the new list, so a job that overwrote without truncating would leave a tail
    // of '#' behind.
    WriteFile(dir / "l", std::string(5000, '#'));
    const Node tree = Node::Folder("r", {Node::File("only")});
    FakeFolderSource source(test::HostPath("/r"), tree);
    ListJobHooks environment;
    environment.source = &source;
    ASSERT_TRUE(
        WriteTreeList(test::HostPath("/r"), dir / "l", 0, "", {}, 0, 0, environment).Succeeded());
    const std::string got = ReadFile(dir / "l");
    EXPECT_EQ(got.find('#'), std::string::npos);
    // The clock hook is not set here, so the date in the header varies and only the end of the
    // file is compared.
    EXPECT_TRUE(got.ends_with("\r\nr\r\n\xA9\xB8only\r\n"));
}

TEST(ListJobTest, OpenFailuresGiveTheirMessagesAndWriteNothing) {
    TempDir dir;
    test::MakeFolder(dir / "folder");
    WriteFile(dir / "locked", "keep me");
    // A named object, so that it lives until the test ends and the lock is still held when the job
    // tries to open the file.
    test::FlockHolder other(dir / "locked");
    ASSERT_TRUE(other.Held());
    struct Case {
        std::string listPath;
        const char* message;
    };
    const Case cases[] = {
        {dir / "missing/list.txt", "Invalid file path.\n"},
        {dir / "folder", "Access denied.\n"},
        {dir / "locked", "File error.\n"},
    };
    for (const Case& c : cases) {
        const auto result = WriteTreeList(dir.path(), c.listPath, 0, "", {}, 0, 0);
        EXPECT_EQ(result.outcome, ListJobResult::openFailed) << c.listPath;
        EXPECT_EQ(result.message, c.message) << c.listPath;
    }
    // The refusal has to come before any truncation, or the old bytes would be gone although the
    // job reported a failed open.
    EXPECT_EQ(ReadFile(dir / "locked"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ListJobTest, OpenFailureMessagesByCause) {
    // Causes 1, 4 and 11 have no text of their own and share "File error.", which is also what a
    // locked file gets. These texts end in a newline, unlike those of FileErrorText.
    const std::pair<int, const char*> table[] = {
        {2, "Invalid file name.\n"}, {3, "Invalid file path.\n"}, {5, "Access denied.\n"},
        {6, "Invalid file.\n"},      {8, "No such directory.\n"}, {13, "No more disk space.\n"},
        {1, "File error.\n"},        {11, "File error.\n"},       {4, "File error.\n"},
    };
    for (const auto& [cause, message] : table)
        EXPECT_EQ(OpenFailureMessage(cause), message) << cause;
}

#ifndef _WIN32
// Not on Windows: it fails its writes on /dev/full.
// A write failure in the middle of a walk ends the job with the cause and the
// full path, and the next job is unaffected.
TEST(ListJobTest, AFailureAfterTheOpenEndsTheJobAndTheNextJobStartsClean) {
    const Node tree = test::GenerateTree(3, {6, 8, 0.5, {"txt"}});
    FakeFolderSource source(test::HostPath("/tree"), tree);
    ListJobHooks environment;
    environment.source = &source;
    environment.now = March5th2003;
    // /dev/full can be opened but refuses writes with ENOSPC, so the failure falls after the open
    // and not at it.
    const auto failed =
        WriteTreeList(test::HostPath("/tree"), "/dev/full", 1, "", {}, 0, 0, environment);
    EXPECT_EQ(failed.outcome, ListJobResult::failedAfterOpen);
    EXPECT_EQ(failed.cause, causeDiskFull);
    EXPECT_EQ(failed.filePath, "/dev/full");

    TempDir dir;
    // The same hooks and source serve again, so anything the failed job left in them would show up
    // in these two lists.
    ASSERT_TRUE(WriteTreeList(test::HostPath("/tree"), dir / "a", 1, "", {}, 0, 0, environment)
                    .Succeeded());
    ASSERT_TRUE(WriteTreeList(test::HostPath("/tree"), dir / "b", 1, "", {}, 0, 0, environment)
                    .Succeeded());
    EXPECT_EQ(ReadFile(dir / "a"), ReadFile(dir / "b"));
    const std::string body = ReadFile(dir / "a");
    // Two equal lists could both be wrong in the same way, so the body is also compared with lines
    // worked out apart from the job.
    EXPECT_TRUE(body.ends_with(test::ExpectedTreeLines(tree, 1, {}, 0, 0)));
}
#endif

// A generated tree of a few hundred folders behind a fake folder source.
class GeneratedTreeJobTest : public ::testing::Test {
  protected:
    GeneratedTreeJobTest() {
        environment.source = &source;
        environment.now = March5th2003;
    }

    TempDir dir;
    // Members are built in the order they are declared. source is built from tree, so tree has to
    // stay above it.
    const Node tree = test::GenerateTree(11, {7, 16, 0.4, {"txt", "c"}});
    FakeFolderSource source{test::HostPath("/tree"), tree};
    ListJobHooks environment;
};

#ifndef _WIN32
// Not on Windows: it cuts writes short by a POSIX file size limit in a forked child.
// A write that fails in the middle of the walk (here: the file may not grow
// past a size limit) leaves every byte written before it, in order, in a
// file that was there before, and reports the cause and the path. A file
// that the job made is taken away again.
TEST_F(GeneratedTreeJobTest, AFailureMidWalkKeepsWhatWasWritten) {
    ASSERT_TRUE(WriteTreeList(test::HostPath("/tree"), dir / "whole", 0, "", {}, 0, 0, environment)
                    .Succeeded());
    const std::string whole = ReadFile(dir / "whole");
    constexpr rlim_t kLimit = 100000;
    // With more than 200000 bytes to write, the limit of 100000 strikes while over half of the
    // list is still to come.
    ASSERT_GT(whole.size(), 2 * kLimit) << "the tree must outgrow the write buffer";
    // "cut" exists before the job and "made" does not; that difference decides which of them is
    // kept after the failure.
    WriteFile(dir / "cut", "the list of yesterday");

    const pid_t pid = ::fork();
    // The size limit holds for a whole process and, once the hard limit is lowered, an ordinary
    // process cannot raise it again, so it is set in a child. SIGXFSZ would kill the child by
    // default; when it is ignored, the write returns an error that the job can report.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { kLimit, kLimit };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A failed EXPECT in the child would be recorded in the child's memory only, so the
        // results are gathered here and sent back as the exit status.
        bool reported = true;
        for (const char* name : {"cut", "made"}) {
            const auto result =
                WriteTreeList(test::HostPath("/tree"), dir / name, 0, "", {}, 0, 0, environment);
            reported = reported && result.outcome == ListJobResult::failedAfterOpen &&
                       result.cause == causeDiskFull && result.filePath == dir / name;
        }
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failure not reported with its cause and path";
    const std::string cut = ReadFile(dir / "cut");
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LE(cut.size(), kLimit);
    // Being a prefix also shows that nothing of yesterday's text is left at the start of the file.
    EXPECT_TRUE(whole.starts_with(cut)) << "the bytes written are a prefix of the whole list";
    EXPECT_FALSE(std::filesystem::exists(dir / "made"));
}
#endif

// A walk asked to stop ends at once: the file holds a prefix of the whole
// list, and the job says it was stopped, not that the list is complete.
TEST_F(GeneratedTreeJobTest, AStoppedWalkKeepsAPrefixAndIsNotASuccess) {
    const auto whole =
        WriteTreeList(test::HostPath("/tree"), dir / "whole", 0, "", {}, 0, 0, environment);
    ASSERT_TRUE(whole.Succeeded());
    const std::string wholeList = ReadFile(dir / "whole");

    // Both hooks share this counter by reference. Counting calls instead of time makes the walk
    // stop at the same place in each run: the request turns true at the fifth pump.
    int pumps = 0;
    environment.pump = [&pumps](const WalkProgress&) { ++pumps; };
    environment.stopRequested = [&pumps] { return pumps >= 5; };
    const auto result =
        WriteTreeList(test::HostPath("/tree"), dir / "cut", 0, "", {}, 0, 0, environment);
    EXPECT_EQ(result.outcome, ListJobResult::stopped);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_LT(result.progress.folders, whole.progress.folders);
    // The job itself made this file, yet it stays: a stop keeps the partial list, whereas a failed
    // write removes a file that the job created.
    const std::string cut = ReadFile(dir / "cut");
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LT(cut.size(), wholeList.size());
    EXPECT_TRUE(wholeList.starts_with(cut)) << Hex(cut);
}

#ifndef _WIN32
// Not on Windows: it replaces the POSIX calls of the file layer.
// Every write error after the open used to be told as "Disk full". Each
// cause now has its own message, and no failure is ever told as success.
TEST(ListJobTest, WriteFailuresAfterTheOpenAreToldWithTheirCause) {
    struct Case {
        int writeError;
        const char* message;  // %s: the list file's path
    };
    // EPIPE stands for an error without a text of its own and falls to the "unknown error"
    // message.
    const Case cases[] = {
        {ENOSPC, "Disk full while accessing %s."},
        {EIO, "A hardware I/O error was reported while accessing %s."},
        {ESPIPE, "Seek failed on %s"},
        {EPIPE, "An unknown error occurred while accessing %s."},
    };
    const Node tree = test::GenerateTree(11, {7, 16, 0.4, {"txt", "c"}});
    FakeFolderSource source(test::HostPath("/tree"), tree);
    ListJobHooks environment;
    environment.source = &source;
    environment.now = March5th2003;
    TempDir dir;
    ASSERT_TRUE(WriteTreeList(test::HostPath("/tree"), dir / "whole", 0, "", {}, 0, 0, environment)
                    .Succeeded());
    const std::string whole = ReadFile(dir / "whole");
    for (const Case& c : cases) {
        // With 0 writes left the very first write fails and nothing is kept. With 1, the first
        // write gets through and the next one fails, so a real prefix remains.
        for (const int writesLeft : {0, 1}) {
            const std::string path = dir / "list.txt";
            // Put back in each round, because a failed job leaves its partial list only in a file
            // that was there before.
            WriteFile(path, "the list of yesterday");
            // Set up after yesterday's file is in place, so that the error meets the job's writes
            // and not the preparation.
            test::FaultyFileCalls faults({.writeError = c.writeError, .writesLeft = writesLeft});
            const auto result =
                WriteTreeList(test::HostPath("/tree"), path, 0, "", {}, 0, 0, environment);
            ASSERT_EQ(result.outcome, ListJobResult::failedAfterOpen) << c.message;
            EXPECT_EQ(result.filePath, path);
            std::string expected = c.message;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(FileErrorText(result.cause, result.filePath), expected);
            const std::string kept = ReadFile(path);
            // With no write let through the file is empty, not unchanged: the old text is already
            // gone before the first write.
            EXPECT_EQ(kept.empty(), writesLeft == 0) << c.message;
            EXPECT_LT(kept.size(), whole.size()) << c.message;
            EXPECT_TRUE(whole.starts_with(kept)) << c.message;
        }
    }
}
#endif

// A list file that another program holds with an fcntl lock is refused as
// any locked file is, and keeps its bytes.
TEST(ListJobTest, AListFileHeldByAnFcntlLockIsAFileError) {
    TempDir dir;
    WriteFile(dir / "held.txt", "keep me");
    // On Linux, flock and fcntl locks do not see each other, so the flock test above does not
    // cover this case.
    test::FcntlLockHolder other(dir / "held.txt");
    ASSERT_TRUE(other.Held());
    const auto result = WriteTreeList(dir.path(), dir / "held.txt", 0, "", {}, 0, 0);
    EXPECT_EQ(result.outcome, ListJobResult::openFailed);
    EXPECT_EQ(result.message, "File error.\n");
    EXPECT_EQ(ReadFile(dir / "held.txt"), "keep me");
}

#ifndef _WIN32
// Not on Windows: it writes to /dev/full.
TEST(ListJobTest, RelativeListPathIsReportedInFull) {
    const Node tree = test::GenerateTree(5, {4, 8, 0.5, {"txt"}});
    FakeFolderSource source(test::HostPath("/tree"), tree);
    ListJobHooks environment;
    environment.source = &source;
    // The working folder belongs to the whole process, so it is put back before any check, for the
    // sake of later tests.
    const std::string cwd = std::filesystem::current_path().string();
    ::chdir("/dev");
    const auto failed =
        WriteTreeList(test::HostPath("/tree"), "full", 0, "", {}, 0, 0, environment);
    ::chdir(cwd.c_str());
    EXPECT_EQ(failed.outcome, ListJobResult::failedAfterOpen);
    // Compared after the working folder is restored: the job must have made "full" absolute while
    // it was still in /dev.
    EXPECT_EQ(failed.filePath, "/dev/full");
}
#endif

}  // namespace
}  // namespace folvex
