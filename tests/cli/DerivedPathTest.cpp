// folvex-list without LISTFILE: the list path derived as the window derives
// it, and named on standard error.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/HostPath.h"
#include "support/FakeHome.h"
#ifndef _WIN32
#include "support/MountNamespace.h"
#endif
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

test::ProcessResult FolvexList(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), FOLVEX_LIST_EXE);
    return test::RunProcess(args, cwd);
}

// A folder to list, and HOME and XDG_CONFIG_HOME pointing into the
// temporary folder (the child process inherits them).
class DerivedPath : public testing::Test {
  protected:
    void SetUp() override {
        MakeFolder(dir / "home/Desk");
        MakeFolder(dir / "Data/Docs");
        WriteFile(dir / "Data/Docs/a.txt", "");
        WriteFile(dir / "Data/b.mp3", "");
    }

    TempDir dir;
    test::FakeHome home{dir.path()};
};

TEST_F(DerivedPath, ListGoesBesideTheFolderOnAWritableDrive) {
    struct Case {
        std::vector<std::string> args;
        std::string cwd;
        std::string listFile;
    };
    const Case cases[] = {
        {{"--quiet", "--default-name", dir / "Data"}, "", "Data_List[All Dirs and Files].txt"},
        {{"--quiet", "-d", dir / "Data" + kPathSeparator, "--default-name"},
         "",
         "Data_List[Dirs Only].txt"},
        {{"--quiet", "--ext", "mp3", "--rule-name", "Audio [live]", "--default-name", dir / "Data"},
         "",
         "Data_List[Audio [live]].txt"},
        {{"--quiet", "-e", "txt,mp3", "--default-name", "Data"}, dir.path(), "Data_List[txt,mp3].txt"},
        {{"--quiet", "--default-name", "Data/Docs/.."}, dir.path(), "Data_List[All Dirs and Files].txt"},
#ifndef _WIN32  // '*' is no character of a Windows file name
        {{"--quiet", "-P", "*.mp3", "--default-name", "Data"}, dir.path(), "Data_List[*.mp3].txt"},
#endif
    };
    for (const Case& c : cases) {
        const std::string expected = dir / c.listFile;
        std::filesystem::remove(expected);
        const auto run = FolvexList(c.args, c.cwd);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "List file: " + expected + "\n");
        const std::string list = ReadFile(expected);
        EXPECT_NE(list.find("\r\nData\r\n"), std::string::npos) << c.listFile << "\n" << list;
    }
}

// Without LISTFILE and without --default-name the list goes to standard
// output, and nothing is written beside the folder.
TEST_F(DerivedPath, WithoutTheOptionTheListGoesToStandardOutput) {
    const auto run = FolvexList({"--quiet", "Data"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\nData\n\u251Cb.mp3\n\u2514<Docs>\n"), std::string::npos) << run.out;
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"Data", "config", "home"}));
}

TEST_F(DerivedPath, RefusedFolderWritesNothing) {
    const auto run = FolvexList({"--quiet", "--default-name", "//" + dir.path() + "/Data"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "folvex-list: //" + dir.path() + "/Data: Invalid path!\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Data_List[All Dirs and Files].txt"));

    const auto missing = FolvexList({"--quiet", "--default-name", dir / "Missing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "List file: " + (dir / "Missing_List[All Dirs and Files].txt") +
                               "\nfolvex-list: " + (dir / "Missing") + ": The folder does not exists.\n");
}

#ifndef _WIN32
// Not on Windows: it mounts a read-only file system in a mount namespace.
TEST_F(DerivedPath, ListOfAReadOnlyDriveGoesOntoTheDesktop) {
    if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    // A file system without a device, so without a label: the tag is the
    // mount point's name.
    MakeFolder(dir / "Disc");
    test::ScopedMount disc;
    if (auto error = disc.Mount("tmpfs", dir / "Disc", "tmpfs", 0, "size=1m"); !error.empty()) {
        GTEST_SKIP() << "a file system cannot be mounted here: " << error;
    }
    MakeFolder(dir / "Disc/Photos/2002");
    WriteFile(dir / "Disc/Photos/2002/img.jpg", "");
    ASSERT_EQ(disc.RemountReadOnly(), "");

    WriteFile(dir / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    const std::string onDesktop = dir / "home/Desk/Disc_Photos_2002_List[Dirs Only].txt";
    auto run = FolvexList({"--quiet", "-d", "--default-name", dir / "Disc/Photos/2002/"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "List file: " + onDesktop + "\n");
    EXPECT_NE(ReadFile(onDesktop).find("\r\n2002\r\n"), std::string::npos);

    // Without a desktop folder the home folder stands in.
    std::filesystem::remove(dir / "config/user-dirs.dirs");
    const std::string inHome = dir / "home/Disc_List[All Dirs and Files].txt";
    run = FolvexList({"--quiet", "--default-name", dir / "Disc"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "List file: " + inHome + "\n");
    EXPECT_TRUE(std::filesystem::exists(inHome));

    // A list file named on the read-only drive is refused before anything
    // is opened.
    run = FolvexList({"--quiet", dir / "Disc", "-o", dir / "Disc/list.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "folvex-list: " + (dir / "Disc/list.txt") + ": Invalid file path!\n");
}
#endif

}  // namespace
}  // namespace folvex
