// folvex-list run as a program: arguments, messages, exit status, files.

#include <gtest/gtest.h>

#include <filesystem>

#include "listing/ListJob.h"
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

TEST_F(FolvexListTest, RelativePathsAreTakenFromTheCurrentFolder) {
    const auto run = FolvexList({"-q", "Demo/./", "out/../list.txt"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string list = ReadFile(dir / "list.txt");
    EXPECT_NE(list.find("\r\n\r\nDemo\r\n"), std::string::npos) << list;
}

TEST_F(FolvexListTest, AnExistingListFileIsReplacedWithoutAQuestion) {
    WriteFile(dir / "list.txt", std::string(10000, '#'));
    const auto run = FolvexList({"-q", dir / "Demo", dir / "list.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "list.txt").find('#'), std::string::npos);
}

TEST_F(FolvexListTest, CharsetsConvertTheFinishedFile) {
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
        {{dir / "Demo", "/dev/full"}, "Disk full while accessing /dev/full.\n"},
    };
    for (const Case& c : cases) {
        const auto run = FolvexList(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l.txt"));
}

TEST_F(FolvexListTest, BadUsageGivesStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--level", "0", dir / "Demo", dir / "l"},
        {"-L", "x", dir / "Demo", dir / "l"},
        {"-d", "-e", "txt", dir / "Demo", dir / "l"},
        {"--rule-name", "n", dir / "Demo", dir / "l"},
        {"--charset", "latin1", dir / "Demo", dir / "l"},
        {"--bogus", dir / "Demo", dir / "l"},
        {dir / "Demo", dir / "l", "extra"},
        {"--rule"},
    };
    for (const auto& args : cases) {
        const auto run = FolvexList(args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "l"));
    const auto help = FolvexList({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--dirs-only"), std::string::npos);
}

}  // namespace
}  // namespace folvex
