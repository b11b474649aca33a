/*
 * Pins the order in which CheckMakeList judges its input and the message and field that go with
 * each refusal. As the rows show, it asks for a folder, then a list path, then judges the form and
 * drive of both, refuses device names, asks for a rule and only then looks for the folder. Rows
 * that break two rules at once are what prove this order. Drives come from a FakeDriveSource, so a
 * plain temporary folder can act as a read-only drive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "job/MakeListCheck.h"
#include "job/PathCheck.h"
#include "platform/HostPath.h"
#include "support/FakeDriveSource.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::FakeDrive;
using test::FakeDriveSource;
using test::TempDir;

// Paths are relative to the fixture folder unless they start with '/' or
// are empty; "ro" below it is a read-only drive.
struct CheckCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string folder;
    std::string listPath;
    // -1 means that no rule is selected; 0, 1 and 2 each get past the rule check.
    int nRule;
    MakeListCheck check;
    MakeListField field;
    const char* message;
};

// Found by googletest through the argument's type; without it a failing row would be printed as
// raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class MakeListChecks : public testing::TestWithParam<CheckCase> {
  protected:
    // An empty path must stay empty, or it would turn into the fixture folder and the "nothing
    // given" checks would never fire. A path starting with "rel" stays relative, so no folder made
    // for the tests may have a name that starts so.
    std::string Resolve(const std::string& path) const {
        if (path.empty() || path.front() == '/' || path.starts_with("rel")) return path;
        return m_dir / path;
    }
    TempDir m_dir;
};

TEST_P(MakeListChecks, StopsAtTheFirstFailureInOrder) {
    if (kPathSeparator != '/') {
        GTEST_SKIP() << "its read-only drive is a folder, which no Windows drive letter can be";
    }
    const CheckCase& c = GetParam();
    test::MakeFolder(m_dir / "tree");
    test::MakeFolder(m_dir / "ro");
    test::WriteFile(m_dir / "plain.txt", "x");
    // "/" puts each absolute path on some drive, and the deeper root "ro" takes over for paths
    // below it. "missing" is deliberately not created.
    CPathChecker checker(std::make_shared<FakeDriveSource>(
                             std::vector<FakeDrive>{{"/", driveFixed}, {m_dir / "ro", driveCdRom}},
                             PathRules::posix),
                         PathRules::posix);

    const MakeListVerdict verdict =
        CheckMakeList(checker, Resolve(c.folder), Resolve(c.listPath), c.nRule);

    EXPECT_EQ(verdict.check, c.check);
    EXPECT_EQ(verdict.field, c.field);
    EXPECT_EQ(static_cast<bool>(verdict), c.check == MakeListCheck::passed);
    // A passed check has an empty text, not a null pointer; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(MakeListCheckMessage(verdict.check), c.message);
}

using enum MakeListCheck;
constexpr auto kFolder = MakeListField::folder;
constexpr auto kList = MakeListField::listPath;

// RelativeFolder also lacks a rule, yet stops at the folder. The two "ro" rows show that a
// read-only drive is refused for the list file but accepted as the folder to be listed.
INSTANTIATE_TEST_SUITE_P(
    Order, MakeListChecks,
    testing::Values(
        CheckCase{"NothingGiven", "", "", -1, noFolder, kFolder, "Please select a folder first."},
        CheckCase{"NoListPathBeforeAnInvalidFolder", "rel/tree", "", 0, noListPath, kList,
                  "Please specify the list file path and name."},
        CheckCase{"RelativeFolder", "rel/tree", "out.txt", -1, invalidFolder, kFolder,
                  "Invalid path!"},
        CheckCase{"DoubleSlashListPath", "tree", "/tmp//out.txt", 0, invalidListPath, kList,
                  "Invalid file path!"},
        CheckCase{"ListFileOnReadOnlyDrive", "ro", "ro/out.txt", 0, invalidListPath, kList,
                  "Invalid file path!"},
        CheckCase{"NoRuleBeforeTheFolderSearch", "missing", "out.txt", -1, noRule,
                  MakeListField::rule, "Please select a rule first."},
        CheckCase{"MissingFolder", "missing", "out.txt", 0, folderNotSearchable, kFolder,
                  "The folder does not exists."},
        CheckCase{"FileInsteadOfFolder", "plain.txt", "out.txt", 2, folderNotSearchable, kFolder,
                  "The folder does not exists."},
        CheckCase{"ReadOnlyFolderIsFine", "ro", "out.txt", 1, passed, MakeListField::none, ""},
        CheckCase{"AllGood", "tree", "tree/out.txt", 0, passed, MakeListField::none, ""}),
    [](const testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

// -o C:\\aux.txt and -o COM1 wrote to a device: under Windows path rules
// a device name as the list file is refused before the rule and the folder
// are judged; under POSIX rules such a name is an ordinary file.
TEST(DeviceNameCheck, ADeviceAsTheListFileIsRefused) {
    // What counts is the last name up to its first dot, without trailing blanks and in either
    // case: "CoM3.tar.gz" is judged as COM3 and "prn .txt" as PRN. Both kinds of slash separate
    // names. A digit from 1 to 9 must follow com or lpt, and nothing more, so com0, com10 and
    // plain lpt pass, as does aux when it is only a folder on the way.
    const struct {
        const char* path;
        bool device;
    } names[] = {
        {"c:\\aux.txt", true},     {"c:\\x\\COM1", true},
        {"c:\\con", true},         {"c:\\Nul.json", true},
        {"c:\\lpt9.txt", true},    {"c:\\CoM3.tar.gz", true},
        {"c:\\prn .txt", true},    {"c:\\com\xC2\xB9", true},
        {"c:\\x/aux", true},       {"c:\\auxiliary.txt", false},
        {"c:\\com0", false},       {"c:\\com10", false},
        {"c:\\lpt", false},        {"c:\\aux\\list.txt", false},
        {"c:\\my con.txt", false}, {"c:\\\xE6\xB8\x85\xE5\x8D\x95.txt", false},
    };
    CPathChecker windows(std::make_shared<FakeDriveSource>(
                             std::vector<FakeDrive>{{"c:\\", driveFixed}}, PathRules::windows),
                         PathRules::windows);
    CPathChecker posix(std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"/", driveFixed}},
                                                         PathRules::posix),
                       PathRules::posix);
    for (const auto& name : names) {
        EXPECT_EQ(IsWindowsDeviceName(name.path), name.device) << name.path;
        // The folder is missing: a list path that passes reaches that check.
        const MakeListVerdict verdict = CheckMakeList(windows, "c:\\missing", name.path, -1);
        // With -1 as the rule, an ordinary name gets as far as noRule, which shows that devices
        // are refused before the rule is looked at.
        EXPECT_EQ(verdict.check, name.device ? listPathIsDevice : noRule) << name.path;
        if (name.device) {
            EXPECT_EQ(verdict.field, kList) << name.path;
        }
    }
    EXPECT_EQ(CheckMakeList(posix, "/missing", "/tmp/aux.txt", -1).check, noRule);
    EXPECT_STREQ(MakeListCheckMessage(listPathIsDevice), kDeviceNameMessage);
}

}  // namespace
}  // namespace folvex
