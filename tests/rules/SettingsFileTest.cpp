// The settings file on disk: defaults without a file, the backups of damaged
// ones, files that cannot be read, locks of other programs, saves that fail
// part-way or are killed, and what killed saves leave behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/Process.h"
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

// The entries of a folder by name, each with the bytes of a file, "<folder>",
// "-> target" for a link or "<special>", to show that a step left everything
// as it was.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const std::string& name : test::FolderNames(folder)) {
        const std::string path = folder + "/" + name;
        const fs::file_status status = fs::symlink_status(path);
        entries[name] = fs::is_directory(status)      ? "<folder>"
                        : fs::is_symlink(status)      ? "-> " + fs::read_symlink(path).string()
                        : fs::is_regular_file(status) ? ReadFile(path)
                                                      : "<special>";
    }
    return entries;
}

struct BackupCase {
    const char* name;
    std::string damaged;                           // the settings file as found
    std::map<std::string, std::string> before;     // backups already there
    std::map<std::string, std::string> afterSave;  // all files but Folvex.cfg
    CSettingsFile::SaveResult result;
};

void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }

// A table of cases, each in a fresh folder.
template <typename Case>
class InTempDirTest : public testing::TestWithParam<Case> {
  protected:
    test::TempDir m_dir;
};

using SettingsBackupTest = InTempDirTest<BackupCase>;

// A damaged file is read as far as it is sound and kept under the first
// free backup name before the next save; an earlier backup is never
// replaced, so a damaged file that holds less cannot take the place of one
// that held the user's rules.
TEST_P(SettingsBackupTest, DamagedFileGoesToTheFirstFreeBackupName) {
    const BackupCase& c = GetParam();
    const std::string cfg = m_dir / "Folvex.cfg";
    WriteFile(cfg, c.damaged);
    for (const auto& [name, bytes] : c.before) {
        if (bytes == "<folder>") {
            test::MakeFolder(m_dir / name);
        } else {
            WriteFile(m_dir / name, bytes);
        }
    }

    CSettingsFile file(cfg);
    CSheetData sheet;
    ASSERT_EQ(file.Load(sheet), CSettingsFile::damaged);
    EXPECT_TRUE(file.WillSave());
    EXPECT_EQ(file.ReadOnlyMessage(), "");
    if (!c.damaged.empty()) {
        EXPECT_EQ(sheet.GetMakeData().m_nLevels, 3);  // read up to the fault
    }
    sheet.SetCurRule(1);

    EXPECT_EQ(file.Save(sheet), c.result);
    std::map<std::string, std::string> after = Snapshot(m_dir.path());
    const std::string saved = after["Folvex.cfg"];
    after.erase("Folvex.cfg");
    EXPECT_EQ(after, c.afterSave);
    if (c.result != CSettingsFile::saved) {
        EXPECT_EQ(Hex(saved), Hex(c.damaged));
        EXPECT_TRUE(file.MustKeepOldFile());
        return;
    }
    EXPECT_EQ(Hex(saved), Hex(WriteSettings(sheet)));
    EXPECT_FALSE(file.MustKeepOldFile());

    // The file is sound now: later saves make no further backups.
    sheet.SetCurRule(0);
    EXPECT_EQ(file.Save(sheet), CSettingsFile::saved);
    after = Snapshot(m_dir.path());
    after.erase("Folvex.cfg");
    EXPECT_EQ(after, c.afterSave);
    CSheetData back;
    EXPECT_EQ(CSettingsFile(cfg).Load(back), CSettingsFile::loaded);
    EXPECT_EQ(back.GetCurRuleIndex(), 0);
}

std::string Truncated() { return test::WorkedExampleBytes().substr(0, 75); }
std::string WrongClass() {
    std::string bytes = test::WorkedExampleBytes();
    bytes[51] = 'c';
    return bytes;
}
const std::string kOlder = "an older backup";

// "Folvex.cfg.bak" and "Folvex.cfg.bak.1" to ".bak.<last>", each holding
// other bytes than the damaged file.
std::map<std::string, std::string> TakenUpTo(int last) {
    std::map<std::string, std::string> files{{"Folvex.cfg.bak", kOlder}};
    for (int n = 1; n <= last; ++n)
        files["Folvex.cfg.bak." + std::to_string(n)] = std::to_string(n);
    return files;
}

std::map<std::string, std::string> With(std::map<std::string, std::string> files,
                                        const std::string& name, const std::string& bytes) {
    files[name] = bytes;
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Backups, SettingsBackupTest,
    testing::Values(BackupCase{"FirstBackup",
                               Truncated(),
                               {},
                               {{"Folvex.cfg.bak", Truncated()}},
                               CSettingsFile::saved},
                    BackupCase{"WrongClassName",
                               WrongClass(),
                               {},
                               {{"Folvex.cfg.bak", WrongClass()}},
                               CSettingsFile::saved},
                    BackupCase{"EmptyFileIsNotKept",
                               "",
                               {{"Folvex.cfg.bak", kOlder}},
                               {{"Folvex.cfg.bak", kOlder}},
                               CSettingsFile::saved},
                    BackupCase{"FirstBackupStays",
                               Truncated(),
                               {{"Folvex.cfg.bak", kOlder}},
                               {{"Folvex.cfg.bak", kOlder}, {"Folvex.cfg.bak.1", Truncated()}},
                               CSettingsFile::saved},
                    BackupCase{"SameBytesAlreadyKept",
                               Truncated(),
                               {{"Folvex.cfg.bak", kOlder}, {"Folvex.cfg.bak.1", Truncated()}},
                               {{"Folvex.cfg.bak", kOlder}, {"Folvex.cfg.bak.1", Truncated()}},
                               CSettingsFile::saved},
                    BackupCase{"FirstFreeNumber",
                               Truncated(),
                               {{"Folvex.cfg.bak", kOlder}, {"Folvex.cfg.bak.2", "two"}},
                               {{"Folvex.cfg.bak", kOlder},
                                {"Folvex.cfg.bak.1", Truncated()},
                                {"Folvex.cfg.bak.2", "two"}},
                               CSettingsFile::saved},
                    BackupCase{"FirstRemovedByTheUser",
                               Truncated(),
                               {{"Folvex.cfg.bak.1", "one"}},
                               {{"Folvex.cfg.bak", Truncated()}, {"Folvex.cfg.bak.1", "one"}},
                               CSettingsFile::saved},
                    BackupCase{"FolderInTheWay",
                               Truncated(),
                               {{"Folvex.cfg.bak", "<folder>"}},
                               {{"Folvex.cfg.bak", "<folder>"}, {"Folvex.cfg.bak.1", Truncated()}},
                               CSettingsFile::saved},
                    BackupCase{"LastNumber", Truncated(), TakenUpTo(4),
                               With(TakenUpTo(4), "Folvex.cfg.bak.5", Truncated()),
                               CSettingsFile::saved},
                    // No name left: the oldest backup goes, the others move
                    // down one name. (Every save used to fail from then on.)
                    BackupCase{"AllNamesTakenTheOldestGoes",
                               Truncated(),
                               TakenUpTo(5),
                               {{"Folvex.cfg.bak", "1"},
                                {"Folvex.cfg.bak.1", "2"},
                                {"Folvex.cfg.bak.2", "3"},
                                {"Folvex.cfg.bak.3", "4"},
                                {"Folvex.cfg.bak.4", "5"},
                                {"Folvex.cfg.bak.5", Truncated()}},
                               CSettingsFile::saved}),
    [](const testing::TestParamInfo<BackupCase>& row) { return row.param.name; });

struct UnreadableCase {
    const char* name;
    // Turns the worked example into the unreadable file; returns the lock
    // holder, if any, that must outlive the check.
    std::unique_ptr<test::FlockHolder> (*prepare)(const std::string& cfg);
    const char* cause;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

using SettingsUnreadableTest = InTempDirTest<UnreadableCase>;

// Guards against saving the defaults over a file that could not be read at
// start: the run's settings are read-only, the file and its folder stay as
// they are, and the message says why.
TEST_P(SettingsUnreadableTest, SettingsAreReadOnlyForTheRun) {
    const UnreadableCase& c = GetParam();
    const std::string cfg = m_dir / "Folvex.cfg";
    WriteFile(cfg, test::WorkedExampleBytes());
    const std::unique_ptr<test::FlockHolder> locker = c.prepare(cfg);
    ASSERT_TRUE(locker == nullptr || locker->Held());
    const auto before = Snapshot(m_dir.path());

    CSettingsFile file(cfg);
    CSheetData sheet;
    EXPECT_EQ(file.Load(sheet), CSettingsFile::unreadable);
    EXPECT_EQ(file.GetLoadResult(), CSettingsFile::unreadable);
    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(FromHex(kDefaultRecordHex)));
    EXPECT_FALSE(file.WillSave());
    EXPECT_EQ(file.UnreadableCause(), c.cause);
    EXPECT_EQ(file.ReadOnlyMessage(),
              "The settings file " + cfg + " could not be read: " + c.cause +
                  ".\n\nFolvex starts with the default settings. The settings are read-only "
                  "for this run: when Folvex closes, nothing is saved over that file.");

    sheet.GetRuleList()->AddTail(test::MakeRule("Made this run", {"txt"}));
    EXPECT_EQ(file.Save(sheet), CSettingsFile::readOnly);
    EXPECT_EQ(Snapshot(m_dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SettingsUnreadableTest,
    testing::Values(UnreadableCase{"LockedByAnotherProcess",
                                   [](const std::string& cfg) {
                                       return std::make_unique<test::FlockHolder>(cfg);
                                   },
                                   "another program holds it locked"},
                    // A FIFO must not block the start either.
                    UnreadableCase{"Fifo",
                                   [](const std::string& cfg) {
                                       std::filesystem::remove(cfg);
                                       ::mkfifo(cfg.c_str(), 0600);
                                       return std::unique_ptr<test::FlockHolder>();
                                   },
                                   "it is not a regular file"},
                    UnreadableCase{"Folder",
                                   [](const std::string& cfg) {
                                       std::filesystem::remove(cfg);
                                       test::MakeFolder(cfg);
                                       return std::unique_ptr<test::FlockHolder>();
                                   },
                                   "it is not a regular file"},
                    // Reading a process's memory at address 0 fails with a real EIO.
                    UnreadableCase{"InputOutputError",
                                   [](const std::string& cfg) {
                                       std::filesystem::remove(cfg);
                                       std::filesystem::create_symlink("/proc/self/mem", cfg);
                                       return std::unique_ptr<test::FlockHolder>();
                                   },
                                   "a hardware I/O error was reported"}),
    [](const testing::TestParamInfo<UnreadableCase>& row) { return row.param.name; });

TEST(SettingsUnreadableByUser, NoPermissionMakesTheSettingsReadOnly) {
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string cfg = dir / "Folvex.cfg";
    WriteFile(cfg, test::WorkedExampleBytes());
    ::chmod(cfg.c_str(), 0);
    // Root reads any file, so the run is an ordinary user's.
    const int outcome = test::RunWithoutRoot(
        [](const std::string& path) {
            CSettingsFile file(path);
            CSheetData sheet;
            if (file.Load(sheet) != CSettingsFile::unreadable) return 1;
            if (file.UnreadableCause() != "access to it was denied") return 2;
            if (file.Save(sheet) != CSettingsFile::readOnly) return 3;
            return 0;
        },
        cfg);
    EXPECT_EQ(outcome, 0);
    ::chmod(cfg.c_str(), 0600);
    EXPECT_EQ(Hex(ReadFile(cfg)), Hex(test::WorkedExampleBytes()));
    EXPECT_EQ(test::FolderNames(dir.path()), std::vector<std::string>{"Folvex.cfg"});
}

// Any other failure is named by the system's text for it: here the open
// fails because the process may open no further file.
TEST_F(SettingsFileTest, OutOfFileDescriptorsIsNamedByTheSystemText) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The sanitizer checks the types of the sheet's objects through a
        // pipe the first time it meets them, so it meets them before the
        // limit.
        CSheetData warmUp;
        if (CSettingsFile(Cfg()).Load(warmUp) != CSettingsFile::loaded) ::_exit(12);
        const int lowestFree = ::dup(0);
        if (lowestFree < 0) ::_exit(10);
        ::close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(11);
        CSettingsFile file(Cfg());
        CSheetData sheet;
        if (file.Load(sheet) != CSettingsFile::unreadable) ::_exit(1);
        if (file.UnreadableCause() != "the system reported \"Too many open files\"") ::_exit(2);
        if (file.Save(sheet) != CSettingsFile::readOnly) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(test::WorkedExampleBytes()));
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
}

// The user's rules survive any number of runs that start while another
// program holds the file locked, and come back with the first run that can
// read them. A shared lock lets the file be read, but not replaced.
TEST_F(SettingsFileTest, LockedAtEveryStartTheUserRulesStay) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    const int other = ::open(Cfg().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        CSettingsFile file(Cfg());
        CSheetData sheet;
        ASSERT_EQ(file.Load(sheet), CSettingsFile::unreadable);
        EXPECT_EQ(file.UnreadableCause(), "another program holds it locked");
        sheet.GetRuleList()->AddTail(test::MakeRule("Made while locked", {"log"}));
        sheet.SetCurRule(2);
        EXPECT_EQ(file.Save(sheet), CSettingsFile::readOnly);
        EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(test::WorkedExampleBytes()));
        EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
    }

    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    CSettingsFile reader(Cfg());
    CSheetData read;
    EXPECT_EQ(reader.Load(read), CSettingsFile::loaded);
    EXPECT_TRUE(reader.WillSave());
    EXPECT_EQ(reader.ReadOnlyMessage(), "");
    EXPECT_EQ(Hex(WriteSettings(read)), Hex(test::WorkedExampleBytes()));
    EXPECT_EQ(reader.Save(read), CSettingsFile::locked);

    ::close(other);
    read.SetCurRule(3);
    EXPECT_EQ(reader.Save(read), CSettingsFile::saved);
    CSheetData back;
    EXPECT_EQ(CSettingsFile(Cfg()).Load(back), CSettingsFile::loaded);
    EXPECT_EQ(back.GetRuleList()->GetCount(), 2);
    EXPECT_EQ(back.GetCurRuleIndex(), 3);
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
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

// Six starts over a damaged file fill the six backup names; every later one
// still saves, and the backups hold the six latest damaged files, the
// oldest under ".bak". (From the seventh on, every save used to fail, and
// with it the settings of every run.)
TEST_F(SettingsFileTest, BackupsRotateOverManyDamagedStarts) {
    const std::string whole = test::WorkedExampleBytes();
    const auto damagedOfRun = [&](int run) {
        return whole.substr(0, static_cast<std::size_t>(60 + run));
    };
    for (int run = 0; run < 9; ++run) {
        SCOPED_TRACE(run);
        WriteFile(Cfg(), damagedOfRun(run));
        CSettingsFile file(Cfg());
        CSheetData sheet;
        ASSERT_EQ(file.Load(sheet), CSettingsFile::damaged);
        EXPECT_EQ(file.Save(sheet), CSettingsFile::saved) << file.SaveFailureText();
        EXPECT_EQ(file.SaveFailureText(), "");
    }
    for (int n = 0; n <= CSettingsFile::kMaxNumberedBackups; ++n) {
        EXPECT_EQ(Hex(ReadFile(CSettingsFile(Cfg()).GetBackupPath(n))), Hex(damagedOfRun(n + 3)))
            << n;
    }
    EXPECT_EQ(test::FolderNames(m_dir.path()).size(), 7u);
}

// A save that fails says why: the backup it could not make, or the system's
// cause, not "the file could not be written". The cause was once guessed
// afterwards from the file and its folder, which showed nothing wrong.
TEST_F(SettingsFileTest, AFailedSaveNamesItsCause) {
    CSheetData next;
    FillOther(next);
    struct Case {
        const char* name;
        std::string found;  // the file as the load finds it
        std::size_t budget;
        int error;
        std::string cause;
    };
    const Case cases[] = {
        {"backup on a full disk", Truncated(), 10, ENOSPC,
         "the damaged file could not be kept as " + Bak() + ": No space left on device"},
        {"new file, I/O error", test::WorkedExampleBytes(), 30, EIO, "Input/output error"},
        {"new file, disk full", test::WorkedExampleBytes(), 0, ENOSPC, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Bak());
        WriteFile(Cfg(), c.found);
        CSettingsFile file(Cfg());
        CSheetData sheet;
        file.Load(sheet);
        file.SetWriteFunction(FailingAfter(c.budget, c.error));
        EXPECT_EQ(file.Save(next), CSettingsFile::failed);
        EXPECT_EQ(file.SaveFailureText(), c.cause);
        EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(c.found));
    }
}

// Another Folvex that saves holds the file locked for a moment: a save waits
// for it and then writes, rather than give up at once. (Two windows closed
// together used to lose the settings of one, "another program is using the
// file".) A lock held longer than the wait still stops the save.
TEST_F(SettingsFileTest, ASaveWaitsForAShortLockOfAnotherProgram) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    CSheetData next;
    FillOther(next);
    auto other = std::make_unique<test::FlockHolder>(Cfg());
    ASSERT_TRUE(other->Held());
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    });
    CSettingsFile file(Cfg());
    const CSettingsFile::SaveResult result = file.Save(next);
    release.join();
    EXPECT_EQ(result, CSettingsFile::saved) << file.SaveFailureText();
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(next)));

    test::FlockHolder keeps(Cfg());
    ASSERT_TRUE(keeps.Held());
    CSheetData last;
    EXPECT_EQ(file.Save(last), CSettingsFile::locked);
    EXPECT_EQ(file.SaveFailureText(), "another program is using the file");
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(next)));
}

// Two windows that loaded one file and then changed different things: the
// one that saves second keeps the first one's changes, also when it changed
// a field of its own that the first did not.
TEST_F(SettingsFileTest, TwoWindowsClosedOneAfterTheOtherBothKeepTheirChanges) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    CSettingsFile firstFile(Cfg());
    CSettingsFile secondFile(Cfg());
    CSheetData first;
    CSheetData second;
    ASSERT_EQ(firstFile.Load(first), CSettingsFile::loaded);
    ASSERT_EQ(secondFile.Load(second), CSettingsFile::loaded);
    first.GetMakeData().m_strFolder = "/home/user/photos";
    first.GetRuleList()->AddTail(test::MakeRule("Images", {"png", "jpg"}));
    second.GetMakeData().m_nLevels = 8;
    second.GetRuleList()->RemoveAt(1);  // Docs
    ASSERT_EQ(firstFile.Save(first), CSettingsFile::saved);
    ASSERT_EQ(secondFile.Save(second), CSettingsFile::saved);

    CSheetData expected;
    test::FillWorkedExample(expected);
    expected.GetMakeData().m_strFolder = "/home/user/photos";
    expected.GetMakeData().m_nLevels = 8;
    expected.GetRuleList()->RemoveAt(1);
    expected.GetRuleList()->AddTail(test::MakeRule("Images", {"png", "jpg"}));
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(expected)));

    // A run that did not load the file writes its sheet as it is.
    CSheetData fresh;
    CSettingsFile unloaded(Cfg());
    ASSERT_EQ(unloaded.Save(fresh), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(fresh)));
}

// Two programs save one settings file over and over at the same time, as
// two windows closed at once do: every save writes, each keeps the other's
// changes, and where both changed one field the file holds the value of
// the one that saved last.
TEST_F(SettingsFileTest, TwoWritersOnOneFileBothSave) {
    WriteFile(Cfg(), test::WorkedExampleBytes());
    // Both windows read the file when they started.
    CSettingsFile file(Cfg());
    CSheetData first;
    CSheetData second;
    ASSERT_EQ(file.Load(first), CSettingsFile::loaded);
    ASSERT_EQ(file.Load(second), CSettingsFile::loaded);
    first.GetMakeData().m_strFolder = "/home/user/photos";
    first.GetMakeData().m_nLevels = 5;
    second.GetMakeData().m_strListPath = "/srv/list.txt";
    second.GetRuleList()->RemoveAt(1);  // Docs
    second.GetMakeData().m_nLevels = 9;
    const auto expected = [](int levels) {
        CSheetData sheet;
        test::FillWorkedExample(sheet);
        sheet.GetMakeData().m_strFolder = "/home/user/photos";
        sheet.GetMakeData().m_strListPath = "/srv/list.txt";
        sheet.GetRuleList()->RemoveAt(1);
        sheet.GetMakeData().m_nLevels = levels;
        return WriteSettings(sheet);
    };
    constexpr int kSaves = 150;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            CSheetData& mine = w == 0 ? first : second;
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                if (file.Save(mine) != CSettingsFile::saved) ++failures;
            }
            ::_exit(failures > 100 ? 100 : failures);
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that did not write";
    }
    const std::string final = ReadFile(Cfg());
    EXPECT_TRUE(final == expected(5) || final == expected(9)) << Hex(final);
    EXPECT_EQ(test::FolderNames(m_dir.path()), std::vector<std::string>{"Folvex.cfg"});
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

// Runs a save of `next` over the damaged file in a child process that stops
// for good at byte `at` of its writes (the backup's bytes first, then the
// new file's), and kills it there. False when the save never got there.
bool KillSaveAtByte(const std::string& cfg, CSheetData& next, std::size_t at) {
    int stopped[2];
    if (::pipe(stopped) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(stopped[0]);
        CSettingsFile file(cfg);
        CSheetData sheet;
        if (file.Load(sheet) != CSettingsFile::damaged) ::_exit(1);
        auto written = std::make_shared<std::size_t>(0);
        const int signal = stopped[1];
        file.SetWriteFunction(
            [written, at, signal](int fd, const char* data, std::size_t size) -> long {
                if (*written == at) {
                    const char mark = 's';
                    if (::write(signal, &mark, 1) != 1) ::_exit(2);
                    for (;;) ::pause();
                }
                const long n = ::write(fd, data, std::min(size, at - *written));
                if (n > 0) *written += static_cast<std::size_t>(n);
                return n;
            });
        file.Save(next);
        ::_exit(3);
    }
    ::close(stopped[1]);
    char mark = 0;
    const bool reached = ::read(stopped[0], &mark, 1) == 1;
    ::close(stopped[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return reached;
}

void SetAge(const std::string& path, int seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Guards against torn files and against the new files of killed saves
// piling up: 33 saves killed at points spread over the backup and the new
// file leave the damaged file whole and its backup whole or absent; a later
// save removes exactly what killed saves left, once it is over a minute old.
TEST_F(SettingsFileTest, KilledSavesLeaveTheFileWholeAndTheirLeftoversGo) {
    const std::string damaged = Truncated();
    CSheetData next;
    FillOther(next);
    const std::size_t total = damaged.size() + WriteSettings(next).size();
    constexpr std::size_t kKills = 33;
    for (std::size_t kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        std::filesystem::remove(Bak());
        WriteFile(Cfg(), damaged);
        ASSERT_TRUE(KillSaveAtByte(Cfg(), next, kill * total / kKills));
        ASSERT_EQ(Hex(ReadFile(Cfg())), Hex(damaged));
        if (std::filesystem::exists(Bak())) {
            ASSERT_EQ(Hex(ReadFile(Bak())), Hex(damaged));
        }
    }
    std::vector<std::string> leftovers;
    for (const std::string& name : test::FolderNames(m_dir.path())) {
        if (name.find(".new-") != std::string::npos) leftovers.push_back(name);
    }
    ASSERT_EQ(leftovers.size(), kKills);

    // Young ones may belong to a save that is still running: they stay.
    {
        CSettingsFile file(Cfg());
        CSheetData sheet;
        ASSERT_EQ(file.Load(sheet), CSettingsFile::damaged);
        ASSERT_EQ(file.Save(next), CSettingsFile::saved);
    }
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(next)));
    EXPECT_EQ(Hex(ReadFile(Bak())), Hex(damaged));
    EXPECT_EQ(test::FolderNames(m_dir.path()).size(), kKills + 2);

    for (const std::string& name : leftovers) SetAge(m_dir / name, 61);
    WriteFile(m_dir / "Folvex.cfg.bak.3.new-12-1-345", "left by a killed save");
    SetAge(m_dir / "Folvex.cfg.bak.3.new-12-1-345", 3600);
    const std::vector<std::string> staying = {
        "Folvex.cfg.new-1-2",      "Folvex.cfg.new-1-2-3-4", "Folvex.cfg.new-1-2-x",
        "Folvex.cfg.new-notes",    "Folvex.cfg.newer-1-2-3", "Folvex.cfg.bak.6.new-1-2-3",
        "Other.cfg.new-1-2-3",     "Folvex.cfg.new-5-5-5",   "Folvex.cfg.new-6-6-6",
        "Folvex.cfg.bak.new-7-7-7"};
    for (const std::string& name : staying) {
        WriteFile(m_dir / name, "not a leftover of ours");
        SetAge(m_dir / name, 3600);
    }
    SetAge(m_dir / "Folvex.cfg.new-5-5-5", 50);  // younger than a minute
    std::filesystem::remove(m_dir / "Folvex.cfg.new-6-6-6");
    test::MakeFolder(m_dir / "Folvex.cfg.new-6-6-6");
    SetAge(m_dir / "Folvex.cfg.new-6-6-6", 3600);
    std::filesystem::remove(m_dir / "Folvex.cfg.bak.new-7-7-7");
    std::filesystem::create_symlink("Folvex.cfg.bak", m_dir / "Folvex.cfg.bak.new-7-7-7");
    SetAge(m_dir / "Folvex.cfg.bak.new-7-7-7", 3600);

    CSettingsFile file(Cfg());
    CSheetData sheet;
    ASSERT_EQ(file.Load(sheet), CSettingsFile::loaded);
    sheet.SetCurRule(2);
    ASSERT_EQ(file.Save(sheet), CSettingsFile::saved);
    std::vector<std::string> expected = staying;
    expected.push_back("Folvex.cfg");
    expected.push_back("Folvex.cfg.bak");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::FolderNames(m_dir.path()), expected);
    EXPECT_EQ(Hex(ReadFile(Bak())), Hex(damaged));
    EXPECT_EQ(Hex(ReadFile(Cfg())), Hex(WriteSettings(sheet)));
}

}  // namespace
}  // namespace folvex
