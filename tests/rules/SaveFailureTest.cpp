// The cause named when the settings cannot be saved at exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rules/SaveFailure.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "support/MountNamespace.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

// What the window does at exit: save, and on failure name the cause.
std::string SaveAndDescribe(const std::string& path) {
    // A default sheet is enough, as these tests look at the outcome of the save and not at what is
    // written.
    CSheetData sheet;
    CSettingsFile file(path);
    if (file.Save(sheet) == CSettingsFile::saved) return "saved";
    // The cause is worked out from the path alone; the result of Save is not handed over.
    return SaveFailureCause(path);
}

TEST(SaveFailure, AMissingFolderIsNamed) {
    test::TempDir dir;
    const std::string path = dir / "gone/Folvex.cfg";
    EXPECT_EQ(SaveAndDescribe(path),
              "the folder " + (dir / "gone") + ": No such file or directory");
    // The message sets the cause in brackets on its second line, so the cause must read as a
    // phrase without a full stop.
    EXPECT_EQ(SettingsNotSavedMessage(path, SaveFailureCause(path)),
              "The settings could not be saved to " + path + "\n(the folder " + (dir / "gone") +
                  ": No such file or directory).\nThe rules and settings changed in this run "
                  "are lost.");
}

TEST(SaveFailure, AFolderInThePlaceOfTheFile) {
    test::TempDir dir;
    // The enclosing folder is in order here, so the cause stands alone, without the "the folder
    // ..." prefix.
    MakeFolder(dir / "Folvex.cfg");
    EXPECT_EQ(SaveAndDescribe(dir / "Folvex.cfg"), "Is a directory");
}

TEST(SaveFailure, AFileHeldByAnotherProgram) {
    test::TempDir dir;
    const std::string path = dir / "Folvex.cfg";
    WriteFile(path, "theirs");
    // A flock lock belongs to the open file description, so a second open in this same process
    // conflicts just as another program's would. A shared lock is enough to block an exclusive
    // one.
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    EXPECT_EQ(SaveAndDescribe(path), "another program is using the file");
    ::close(other);
    // The refused save must not have truncated the file.
    EXPECT_EQ(ReadFile(path), "theirs");
}

TEST(SaveFailure, NoWriteAccessForAnOrdinaryUser) {
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        // Selects one of the two expected texts below; it is not the text itself.
        const char* cause;
    };
    const Case cases[] = {
        {"read-only folder", 0555, 0644, "folder"},
        {"read-only file in a writable folder", 0777, 0444, "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        MakeFolder(dir / "settings");
        const std::string path = dir / "settings/Folvex.cfg";
        // Written while the modes still allow it; the two chmod calls after it then set up the
        // case.
        WriteFile(path, "kept");
        ::chmod(path.c_str(), c.fileMode);
        ::chmod((dir / "settings").c_str(), c.folderMode);
        // Root writes anywhere, so an ordinary user saves; the child writes
        // the cause into a file the parent can read.
        WriteFile(dir / "cause", "");
        ::chmod((dir / "cause").c_str(), 0666);
        // The child gets the folder as an argument and reports through the file, because its
        // return value carries just a status. A failed EXPECT in the child would not reach the
        // parent's results.
        const int status = test::RunWithoutRoot(
            [](const std::string& folder) {
                const std::string cause = SaveAndDescribe(folder + "/settings/Folvex.cfg");
                WriteFile(folder + "/cause", cause);
                return 0;
            },
            dir.path());
        ASSERT_EQ(status, 0);
        const std::string expected =
            std::string(c.cause) == "folder"
                ? "the folder " + (dir / "settings") + ": Permission denied"
                : "Permission denied";
        EXPECT_EQ(ReadFile(dir / "cause"), expected);
        ::chmod((dir / "settings").c_str(), 0755);
        EXPECT_EQ(ReadFile(path), "kept");
    }
}

// A tmpfs of its own, mounted in a private mount namespace.
class SaveFailureOnMount : public testing::Test {
  protected:
    // Mounting needs rights that a test run may lack, so a refusal skips the test. GTEST_SKIP
    // returns from SetUp at once, and the test body does not run.
    void SetUp() override {
        if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
        MakeFolder(m_dir / "mnt");
        // 64k keeps the fill loop short: at most 16 blocks of 4096 bytes fit.
        const std::string failed =
            m_mount.Mount("tmpfs", m_dir / "mnt", "tmpfs", 0, "size=64k,mode=0755");
        if (!failed.empty()) GTEST_SKIP() << failed;
    }

    std::string Path() const { return m_dir / "mnt/Folvex.cfg"; }

    // Destroyed in reverse order, so m_mount goes before the folder it is mounted in.
    test::TempDir m_dir;
    test::ScopedMount m_mount;
};

TEST_F(SaveFailureOnMount, AFullDisk) {
    // Must come before the fill, as there would be no room for it afterwards.
    WriteFile(Path(), "kept");
    // Fill what is left, in pieces, until the file system says it is full.
    const int fill = ::open((m_dir / "mnt/fill").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fill, 0);
    const std::string block(4096, 'x');
    // Ends at the first write that stores nothing; a partial write counts as progress and the loop
    // tries again.
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    ::close(fill);
    EXPECT_EQ(SaveAndDescribe(Path()), "No space left on device");
    // The old settings survive a save that ran out of space.
    EXPECT_EQ(ReadFile(Path()), "kept");
}

TEST_F(SaveFailureOnMount, AReadOnlyFileSystem) {
    // Written before the remount, which refuses writes from then on.
    WriteFile(Path(), "kept");
    ASSERT_EQ(m_mount.RemountReadOnly(), "");
    // The cause names the folder here, while a full disk is reported without one.
    EXPECT_EQ(SaveAndDescribe(Path()), "the folder " + (m_dir / "mnt") + ": Read-only file system");
    EXPECT_EQ(ReadFile(Path()), "kept");
}

}  // namespace
}  // namespace folvex
