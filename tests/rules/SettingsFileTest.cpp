// The settings file on disk: defaults without a file, the backup of a
// damaged one, locks of other programs, and saves that fail part-way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::FromHex;
using test::Hex;
using test::ReadFile;
using test::WriteFile;

const char* const kDefaultRecordHex =
    "01 00 00 00  01 00 00 00  00 00 00 00  FF FF FF FF  00 00"
    "FF FF FF FF  02 00 00 00  00 00  FF FF FF FF";

// A second, different record for saves over the worked example.
void FillOther(CSheetData& sheet) {
    test::FillWorkedExample(sheet);
    sheet.GetMakeData().m_strFolder = "/home/user/photos";
    sheet.GetRuleList()->AddTail(test::MakeRule("Images", {"png", "jpg", "gif", "webp"}));
    sheet.GetRuleList()->AddTail(test::MakeRule("Sources", {"cpp", "h", "cmake"}));
    sheet.SetCurRule(4);
}

class SettingsFileTest : public testing::Test {
  protected:
    std::string Cfg() const { return m_dir / "Folvex.cfg"; }
    std::string Bak() const { return m_dir / "Folvex.cfg.bak"; }

    test::TempDir m_dir;
};

TEST_F(SettingsFileTest, NoFileGivesTheDefaultsAndSaveCreatesIt) {
    CSettingsFile file(Cfg());
    CSheetData sheet;
    EXPECT_EQ(file.Load(sheet), CSettingsFile::missing);
    EXPECT_FALSE(file.MustKeepOldFile());
    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(FromHex(kDefaultRecordHex)));

    EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(FromHex(kDefaultRecordHex)));
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});

    // A folder that does not exist: nothing is written, nothing breaks.
    CSettingsFile nowhere(m_dir / "missing/Folvex.cfg");
    EXPECT_EQ(nowhere.Load(sheet), CSettingsFile::missing);
    EXPECT_EQ(nowhere.Save(sheet), CSettingsFile::failed);
}

// The new file replaces the old one whole: no tail of a longer old file.
TEST_F(SettingsFileTest, SaveReplacesTheWholeFile) {
    CSheetData longer;
    FillOther(longer);
    WriteFile(Cfg(), WriteSettings(longer) + std::string(200, 'z'));
    ::chmod(Cfg().c_str(), 0640);

    CSheetData sheet;
    test::FillWorkedExample(sheet);
    CSettingsFile file(Cfg());
    EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(test::WorkedExampleBytes()));
    struct stat st {};
    ASSERT_EQ(::stat(Cfg().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});

    CSheetData back;
    EXPECT_EQ(CSettingsFile(Cfg()).Load(back), CSettingsFile::loaded);
    EXPECT_EQ(Hex(WriteSettings(back)), Hex(test::WorkedExampleBytes()));
}

TEST_F(SettingsFileTest, SymbolicLinkIsReplacedAtItsTarget) {
    test::MakeFolder(m_dir / "real");
    WriteFile(m_dir / "real/settings", test::WorkedExampleBytes());
    ASSERT_EQ(::symlink("real/settings", Cfg().c_str()), 0);

    CSheetData sheet;
    CSettingsFile file(Cfg());
    EXPECT_EQ(file.Load(sheet), CSettingsFile::loaded);
    sheet.GetMakeData().m_nLevels = 7;
    EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_TRUE(std::filesystem::is_symlink(Cfg()));
    CSheetData back;
    EXPECT_EQ(CSettingsFile(m_dir / "real/settings").Load(back), CSettingsFile::loaded);
    EXPECT_EQ(back.GetMakeData().m_nLevels, 7);
}

struct DamageCase {
    const char* name;
    std::string bytes;
    bool backup;  // an empty file holds nothing to keep
};

// A damaged file is read as far as it is sound and kept as Folvex.cfg.bak
// when the settings are next saved; the backup is made once.
TEST_F(SettingsFileTest, DamagedFileIsKeptAsBackupBeforeTheNextSave) {
    std::string wrongClass = test::WorkedExampleBytes();
    wrongClass[51] = 'c';
    const DamageCase cases[] = {
        {"truncated", test::WorkedExampleBytes().substr(0, 75), true},
        {"wrong class name", wrongClass, true},
        {"empty", "", false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Bak());
        WriteFile(Bak(), "an older backup");
        WriteFile(Cfg(), c.bytes);

        CSettingsFile file(Cfg());
        CSheetData sheet;
        EXPECT_EQ(file.Load(sheet), CSettingsFile::damaged);
        EXPECT_TRUE(file.MustKeepOldFile());
        if (!c.bytes.empty()) {
            EXPECT_EQ(sheet.GetMakeData().m_nLevels, 3);
        }

        EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
        EXPECT_FALSE(file.MustKeepOldFile());
        EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(sheet)));
        EXPECT_EQ(Hex(ReadFile(Bak())), Hex(c.backup ? c.bytes : "an older backup"));

        sheet.SetCurRule(1);
        EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
        EXPECT_EQ(Hex(ReadFile(Bak())), Hex(c.backup ? c.bytes : "an older backup"));
        EXPECT_EQ(test::FolderNames(m_dir.path()),
                  (std::vector<std::string>{"Folvex.cfg", "Folvex.cfg.bak"}));

        CSheetData back;
        EXPECT_EQ(CSettingsFile(Cfg()).Load(back), CSettingsFile::loaded);
        EXPECT_EQ(back.GetCurRuleIndex(), 1);
    }
}

// A file another program holds locked is neither read nor replaced; once it
// is free, the next save keeps the file that could not be read.
TEST_F(SettingsFileTest, FileLockedByAnotherProgram) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    const int other = ::open(Cfg().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    CSettingsFile file(Cfg());
    CSheetData sheet;
    EXPECT_EQ(file.Load(sheet), CSettingsFile::unreadable);
    EXPECT_EQ(sheet.GetRuleList()->GetCount(), 0);
    EXPECT_EQ(sheet.GetMakeData().m_nLevels, 1);
    EXPECT_EQ(file.Save(sheet), CSettingsFile::locked);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(test::WorkedExampleBytes()));
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});

    // A shared lock lets the file be read, but not replaced.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    CSettingsFile reader(Cfg());
    CSheetData read;
    EXPECT_EQ(reader.Load(read), CSettingsFile::loaded);
    EXPECT_EQ(read.GetRuleList()->GetCount(), 2);
    EXPECT_EQ(reader.Save(read), CSettingsFile::locked);

    ::close(other);
    EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(Bak())), Hex(test::WorkedExampleBytes()));
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(FromHex(kDefaultRecordHex)));
}

TEST_F(SettingsFileTest, NoRegularFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo(Cfg().c_str(), 0600), 0);
    CSettingsFile file(Cfg());
    CSheetData sheet;
    EXPECT_EQ(file.Load(sheet), CSettingsFile::unreadable);  // and does not block
    EXPECT_EQ(file.Save(sheet), CSettingsFile::failed);
    struct stat st {};
    ASSERT_EQ(::lstat(Cfg().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::filesystem::remove(Cfg());

    test::MakeFolder(Cfg());
    EXPECT_EQ(file.Load(sheet), CSettingsFile::unreadable);
    EXPECT_EQ(file.Save(sheet), CSettingsFile::failed);
    EXPECT_TRUE(std::filesystem::is_directory(Cfg()));
}

// Writes at most `budget` bytes in all, in pieces of up to 7 bytes, then
// fails the way `failure` says (an errno value, or 0 for a write that makes
// no progress).
FileWriteFunction FailingAfter(std::size_t budget, int failure) {
    auto left = std::make_shared<std::size_t>(budget);
    return [left, failure](int fd, const char* data, std::size_t size) -> long {
        if (*left == 0) {
            if (failure == 0) return 0;
            errno = failure;
            return -1;
        }
        const std::size_t piece = std::min({size, *left, std::size_t{7}});
        const ssize_t written = ::write(fd, data, piece);
        if (written > 0) *left -= static_cast<std::size_t>(written);
        return written;
    };
}

// Guards against an in-place overwrite: a save that fails at any byte
// leaves the previous file whole and leaves nothing else behind.
TEST_F(SettingsFileTest, SaveInterruptedAtAnyPointLeavesThePreviousFileWhole) {
    CSheetData next;
    FillOther(next);
    const std::size_t newSize = WriteSettings(next).size();
    const std::string old = test::WorkedExampleBytes();

    for (const int failure : {ENOSPC, EIO, 0}) {
        for (std::size_t budget = 0; budget < newSize; ++budget) {
            SCOPED_TRACE(testing::Message() << "failure " << failure << " after " << budget);
            WriteFile(Cfg(), old);
            CSettingsFile file(Cfg());
            file.SetWriteFunction(FailingAfter(budget, failure));
            ASSERT_EQ(file.Save(next), CSettingsFile::failed);
            ASSERT_EQ(ReadFile(Cfg()), old);
            ASSERT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
        }
    }
    CSettingsFile file(Cfg());
    file.SetWriteFunction(FailingAfter(newSize, ENOSPC));
    EXPECT_EQ(file.Save(next), CSettingsFile::saved);
    EXPECT_EQ(ReadFile(Cfg()), WriteSettings(next));
}

// The same with a damaged old file, whose backup is written first.
TEST_F(SettingsFileTest, InterruptedSaveAfterADamagedLoadLosesNothing) {
    const std::string damaged = test::WorkedExampleBytes().substr(0, 80);
    CSheetData next;
    FillOther(next);
    const std::size_t total = damaged.size() + WriteSettings(next).size();

    for (std::size_t budget = 0; budget < total; ++budget) {
        SCOPED_TRACE(budget);
        std::filesystem::remove(Bak());
        WriteFile(Cfg(), damaged);
        CSettingsFile file(Cfg());
        CSheetData sheet;
        ASSERT_EQ(file.Load(sheet), CSettingsFile::damaged);
        file.SetWriteFunction(FailingAfter(budget, ENOSPC));
        ASSERT_EQ(file.Save(next), CSettingsFile::failed);
        ASSERT_EQ(ReadFile(Cfg()), damaged);
        const bool backedUp = budget >= damaged.size();
        ASSERT_EQ(std::filesystem::exists(Bak()), backedUp);
        if (backedUp) {
            ASSERT_EQ(ReadFile(Bak()), damaged);
        }
        ASSERT_EQ(test::FolderNames(m_dir.path()).size(), backedUp ? 2u : 1u);
        ASSERT_TRUE(file.MustKeepOldFile());

        file.SetWriteFunction({});
        ASSERT_EQ(file.Save(next), CSettingsFile::saved);
        ASSERT_EQ(ReadFile(Bak()), damaged);
    }
}

// A real failing write: the file-size limit makes the disk refuse bytes
// past 100, as a full disk would.
TEST_F(SettingsFileTest, SaveFailingOnTheDiskLeavesThePreviousFileWhole) {
    const std::string old = test::WorkedExampleBytes();
    WriteFile(Cfg(), old);
    CSheetData next;
    FillOther(next);
    ASSERT_GT(WriteSettings(next).size(), 100u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        CSettingsFile file(Cfg());
        ::_exit(file.Save(next) == CSettingsFile::failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(old));
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
}

}  // namespace
}  // namespace folvex
