// Portable and installed copies: where the settings file and the manual are.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/ProgramFiles.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

// A copy of this program started by RunCopy reports what it found and ends.
constexpr const char* kReportVariable = "FOLVEX_TEST_PROGRAM_FILES_REPORT";

// The initialiser runs before main, so a copy started with the variable set writes its report and
// ends before GoogleTest runs a single test. In the ordinary test run the variable is unset and
// the lambda just returns false.
[[maybe_unused]] const bool g_reportedForCopy = [] {
    const char* report = std::getenv(kReportVariable);
    if (report == nullptr) return false;
    const std::string settings = SettingsFilePath();
    // Three lines in the order that RunCopy's callers index them. The last one needs its line
    // break too, because RunCopy drops text that no line break follows.
    WriteFile(report, std::string(RunsInstalled() ? "installed" : "portable") + "\n" + settings +
                          "\n" + ManualPath() + "\n");
    // Status 0 is what RunCopy checks for. _Exit skips exit handlers and static destructors, which
    // have no use in a copy that is still starting up.
    std::_Exit(0);
}();

// Gives the permission bits along with set-user-id, set-group-id and sticky, or -1 if stat fails,
// so that a missing path can't be mistaken for a folder of mode 0.
int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The folders are really made, because the answer depends on the disk as well as on the text of
// the path: usr/bin/ and portable/bin/ both end in the bin folder, but only usr also has
// share/doc/folvex.
TEST(InstallPrefix, IsFoundFromTheBinFolderAndTheDocFolder) {
    test::TempDir dir;
    const std::string root = dir.path();
    MakeFolder(root + "/usr/bin");
    MakeFolder(root + "/usr/share/doc/folvex");
    MakeFolder(root + "/usr/games");
    MakeFolder(root + "/usr/sbin");
    MakeFolder(root + "/portable/bin");  // a copy unpacked into a folder named bin
    MakeFolder(root + "/build");
    MakeFolder(root + "/opt/tools");
    MakeFolder(root + "/opt/docs");
    // Relative entries are meant below the prefix: taking "bin" off root/usr/bin/ leaves root/usr,
    // and root/usr/share/doc/folvex must then exist.
    const InstallDirs usual{"bin", "share/doc/folvex"};
    struct Case {
        const char* name;
        std::string module;
        InstallDirs dirs;
        // No value means that the program doesn't count as installed.
        std::optional<std::string> prefix;
    };
    // The whole folder name has to match, so sbin is not bin. Two absolute dirs give the parent
    // they share, here root/opt for opt/tools and opt/docs, while an absolute one paired with a
    // relative one gives no prefix. Absolute dirs also have to name the folder the program is in:
    // from usr/bin/ the opt pair yields nothing.
    const Case cases[] = {
        {"installed", root + "/usr/bin/", usual, root + "/usr"},
        {"trailing slashes in the dirs",
         root + "/usr/bin/",
         {"bin/", "share/doc/folvex/"},
         root + "/usr"},
        {"bin without a doc folder", root + "/portable/bin/", usual, std::nullopt},
        {"build folder", root + "/build/", usual, std::nullopt},
        {"a name that only ends in bin", root + "/usr/sbin/", usual, std::nullopt},
        {"another bin folder", root + "/usr/games/", {"games", "share/doc/folvex"}, root + "/usr"},
        {"absolute dirs",
         root + "/opt/tools/",
         {root + "/opt/tools", root + "/opt/docs"},
         root + "/opt"},
        {"absolute bin, relative doc",
         root + "/opt/tools/",
         {root + "/opt/tools", "docs"},
         std::nullopt},
        {"absolute bin elsewhere",
         root + "/usr/bin/",
         {root + "/opt/tools", root + "/opt/docs"},
         std::nullopt},
        {"empty dirs", root + "/usr/bin/", {"", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstallPrefixOf(c.module, c.dirs), c.prefix) << c.name;
    }
}

// No manual is created here: the path follows from the folders alone, and whether the file exists
// matters only to ManualNotOpenedMessage.
TEST(InstallPrefix, TheManualIsInTheDocFolderOrBesideTheProgram) {
    test::TempDir dir;
    MakeFolder(dir / "usr/bin");
    MakeFolder(dir / "usr/share/doc/folvex");
    MakeFolder(dir / "Tools");
    const InstallDirs usual{"bin", "share/doc/folvex"};
    EXPECT_EQ(ManualPathFor(dir / "usr/bin/", usual), dir / "usr/share/doc/folvex/User Manual.htm");
    // Tools is no bin folder with a doc folder next to it, so the manual is expected in the
    // program's own folder.
    EXPECT_EQ(ManualPathFor(dir / "Tools/", usual), dir / "Tools/User Manual.htm");
}

TEST(InstallPrefix, TheManualMessageNamesTheFileAndWhetherItIsThere) {
    test::TempDir dir;
    WriteFile(dir / "User Manual.htm", "<html></html>");
    // The file exists, so the message blames the lack of a program to open it and not a missing
    // manual.
    EXPECT_EQ(
        ManualNotOpenedMessage(dir / "User Manual.htm"),
        "No program could open the user manual. It is the file\n" + (dir / "User Manual.htm"));
    EXPECT_EQ(ManualNotOpenedMessage(dir / "gone/User Manual.htm"),
              "The user manual was not found. It belongs here:\n" + (dir / "gone/User Manual.htm"));
    // A folder with the manual's name can't be opened as a manual, so it has to get the same
    // message as a missing file.
    MakeFolder(dir / "folder.htm");
    EXPECT_EQ(ManualNotOpenedMessage(dir / "folder.htm"),
              "The user manual was not found. It belongs here:\n" + (dir / "folder.htm"));
}

// Gives each test a fresh tree with a bin folder, for the starting settings, and the path of a
// config folder. Config itself is left out, so that a test can choose whether it is missing,
// present or read-only before it calls PrepareUserSettingsFile.
class UserSettingsFile : public testing::Test {
  protected:
    std::string Config() const { return m_dir / "config"; }
    std::string UserFile() const { return m_dir / "config/folvex/Folvex.cfg"; }
    std::string Starting() const { return m_dir / "bin/Folvex.cfg"; }

    void SetUp() override { MakeFolder(m_dir / "bin"); }

    test::TempDir m_dir;
};

TEST_F(UserSettingsFile, MakesItsFolderPrivateAndNoFileWithoutStartingSettings) {
    // The configuration folder itself is missing too, as on a fresh account.
    EXPECT_EQ(PrepareUserSettingsFile(Config(), Starting()), UserFile());
    // Both levels were missing, so both are made, and each must be open to its owner alone.
    EXPECT_EQ(Mode(m_dir / "config"), 0700);
    EXPECT_EQ(Mode(m_dir / "config/folvex"), 0700);
    // The path returned above names a file that doesn't exist yet; without starting settings only
    // its folder is prepared.
    EXPECT_EQ(test::FolderNames(m_dir / "config/folvex"), std::vector<std::string>{});
}

TEST_F(UserSettingsFile, AnExistingConfigFolderKeepsItsMode) {
    // The folder gets a mode other than 0700, so that a call which tightened existing folders
    // would show. Setting it with chmod keeps the umask out of the result.
    MakeFolder(Config());
    ::chmod(Config().c_str(), 0755);
    // The slash at the end is deliberate: a config path written with one must lead to the same
    // folvex folder.
    PrepareUserSettingsFile(Config() + "/", Starting());
    EXPECT_EQ(Mode(Config()), 0755);
    EXPECT_EQ(Mode(m_dir / "config/folvex"), 0700);
}

TEST_F(UserSettingsFile, StartingSettingsBesideTheProgramAreCopiedOnce) {
    // Bytes that are no sound record: the copy is taken as it is, and the
    // reader judges it later as it would judge the file beside the program.
    const std::string starting("\x01\x00\x00\x00\xff\xfe\r\n\x1a", 9);
    // The length 9 is passed with the literal because it has zero bytes inside; without it the
    // string would end after the first byte and the test would no longer cover binary content.
    WriteFile(Starting(), starting);
    EXPECT_EQ(PrepareUserSettingsFile(Config(), Starting()), UserFile());
    EXPECT_EQ(ReadFile(UserFile()), starting);
    // The exact listing also shows that no temporary or second file stays behind after the copy.
    EXPECT_EQ(test::FolderNames(m_dir / "config/folvex"), std::vector<std::string>{"Folvex.cfg"});

    // Once the user has a file, the starting settings never replace it.
    WriteFile(UserFile(), "the user's own");
    // The starting file is still there, so this call could copy again; only the presence of the
    // user's file holds it back.
    PrepareUserSettingsFile(Config(), Starting());
    EXPECT_EQ(ReadFile(UserFile()), "the user's own");
    // The starting file keeps its content, so it is copied and not moved, and other users can
    // still start from it.
    EXPECT_EQ(ReadFile(Starting()), starting);
}

TEST_F(UserSettingsFile, NotAFileBesideTheProgramIsNoStartingSettings) {
    // A folder takes the place of the starting file. The call must treat it as if there were none,
    // and leave no empty or partial Folvex.cfg in the user's folder.
    MakeFolder(Starting());
    PrepareUserSettingsFile(Config(), Starting());
    EXPECT_EQ(test::FolderNames(m_dir / "config/folvex"), std::vector<std::string>{});
}

TEST_F(UserSettingsFile, AConfigFolderThatCannotBeWrittenGivesThePathAndNoFile) {
    // The starting file must exist here, so that there is something to copy and only the
    // unwritable config folder prevents it. The modes below let another user enter the tree and
    // read that file, while 0555 denies new entries in config.
    WriteFile(Starting(), "starting");
    MakeFolder(Config());
    ::chmod(m_dir.path().c_str(), 0755);
    ::chmod((m_dir / "bin").c_str(), 0755);
    ::chmod(Starting().c_str(), 0644);
    ::chmod(Config().c_str(), 0555);
    // Root writes anywhere, so an ordinary user tries.
    const int result = test::RunWithoutRoot(
        [](const std::string& dir) {
            // The path has to come back even though nothing could be created, so the caller still
            // has a name to work with. The comparison is made in the callback and leaves it as 0
            // or 1.
            const std::string path =
                PrepareUserSettingsFile(dir + "/config", dir + "/bin/Folvex.cfg");
            return path == dir + "/config/folvex/Folvex.cfg" ? 0 : 1;
        },
        m_dir.path());
    EXPECT_EQ(result, 0);
    // Mode 0555 must have stopped the creation of the folder itself, not just of the file in it.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "config/folvex"));
    EXPECT_EQ(ReadFile(Starting()), "starting");
}

// Copies this test program into `folder` and runs it there; returns the
// lines it reports: "installed" or "portable", the settings path, the
// manual's path.
std::vector<std::string> RunCopy(const std::string& folder, const std::string& home,
                                 const std::string& config, const std::string& report) {
    // On Linux /proc/self/exe leads to the running test program. The copy has to be a real file in
    // the folder, since the code under test decides by where its program lies. Overwriting is
    // needed because a test may call RunCopy several times for one folder, and copy_file would
    // otherwise throw.
    const std::string copy = folder + "/folvex-test";
    std::filesystem::copy_file("/proc/self/exe", copy,
                               std::filesystem::copy_options::overwrite_existing);
    // Sets the mode to 0700, so the copy can be executed whatever mode it received.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const pid_t child = ::fork();
    // The environment is changed after the fork, in the child only, so the test process keeps its
    // own HOME and never sees the report variable.
    if (child == 0) {
        ::setenv(kReportVariable, report.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        // An empty argument stands for an unset variable, so callers can't use it to test a
        // variable that is set but empty.
        if (config.empty()) {
            ::unsetenv("XDG_CONFIG_HOME");
        } else {
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        }
        ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. Ending with 127 makes the status check in the parent fail,
        // and keeps the child from going on as a second test runner.
        std::_Exit(127);
    }
    // The report is complete only once the copy has ended, so the wait has to come before the
    // read.
    int status = 0;
    ::waitpid(child, &status, 0);
    // An ASSERT macro can't be used here, because it returns without a value and this function
    // returns a vector.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lines;
    std::string text = ReadFile(report);
    // Cuts at each line break and starts again one past it: "portable\n/a\n/b\n" gives three
    // lines. An empty report gives none, which is why callers check the size before they index.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

TEST(ProgramFiles, APortableCopyKeepsBothFilesBesideItself) {
    test::TempDir dir;
    MakeFolder(dir / "Folvex 1.0");
    MakeFolder(dir / "home");
    WriteFile(dir / "Folvex 1.0/Folvex.cfg", "portable settings");
    // The report goes beside the two folders, not into them, so that it can't disturb the listing
    // of home below.
    const auto lines = RunCopy(dir / "Folvex 1.0", dir / "home", "", dir / "report");
    EXPECT_EQ(lines, (std::vector<std::string>{"portable", dir / "Folvex 1.0/Folvex.cfg",
                                               dir / "Folvex 1.0/User Manual.htm"}));
    // A portable copy must leave no trace in the user's home, not even an empty .config folder.
    EXPECT_EQ(test::FolderNames(dir / "home"), std::vector<std::string>{});
}

TEST(ProgramFiles, AnInstalledCopyKeepsTheSettingsPerUser) {
    // Run as root, the old build created Folvex.cfg in the bin folder; an
    // installed copy reads it once as the starting settings and never writes
    // there again.
    test::TempDir dir;
    MakeFolder(dir / "usr/bin");
    MakeFolder(dir / "usr/share/doc/folvex");
    MakeFolder(dir / "home");
    WriteFile(dir / "usr/bin/Folvex.cfg", "left by root");

    // With no XDG_CONFIG_HOME the settings go below HOME, and the file in the bin folder is copied
    // there on this first run.
    auto lines = RunCopy(dir / "usr/bin", dir / "home", "", dir / "report");
    EXPECT_EQ(lines, (std::vector<std::string>{"installed", dir / "home/.config/folvex/Folvex.cfg",
                                               dir / "usr/share/doc/folvex/User Manual.htm"}));
    EXPECT_EQ(ReadFile(dir / "home/.config/folvex/Folvex.cfg"), "left by root");

    // XDG_CONFIG_HOME when it is absolute; a relative one is ignored.
    lines = RunCopy(dir / "usr/bin", dir / "home", dir / "xdg", dir / "report");
    // Stops the test before lines[1] is read from a report that came out too short.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], dir / "xdg/folvex/Folvex.cfg");
    // The home folder already has its Folvex.cfg from the first run, so this run only has to find
    // the same path again.
    lines = RunCopy(dir / "usr/bin", dir / "home", "relative/config", dir / "report");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], dir / "home/.config/folvex/Folvex.cfg");

    // After three runs the bin folder holds just the file written above and the program copy, so
    // no run has added anything to it.
    EXPECT_EQ(test::FolderNames(dir / "usr/bin"),
              (std::vector<std::string>{"Folvex.cfg", "folvex-test"}));
    EXPECT_EQ(ReadFile(dir / "usr/bin/Folvex.cfg"), "left by root");
}

}  // namespace
}  // namespace folvex
