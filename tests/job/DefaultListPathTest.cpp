/*
 * Checks the text of the list path that MakeDefaultListPath derives from a folder, a desktop path
 * and a rule name, under Windows and POSIX path rules. The tests hand a FakeDriveSource with
 * literal drive rows to a CPathChecker, which the derivation asks about drives, labels and
 * parents. On a fixed or remote drive the list lands beside the folder; on a CD-ROM drive, or
 * where the parent takes no new files, it lands on the desktop under a name built from label and
 * path. Two DefaultCase tables cover the texts, while the single tests cover what the fake was
 * asked, folders that are refused, and rule names by index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "job/DefaultListPath.h"
#include "job/PathCheck.h"
#include "listing/ListRequest.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"
#include "support/FakeDriveSource.h"

namespace folvex {
namespace {

using test::FakeDrive;
using test::FakeDriveSource;

// These two are the names that ListPathRuleName gives for index 0 and 1. The expected paths spell
// them out again, so a change here has to be made in the tables too.
const std::string kAll = "All Dirs and Files";
const std::string kDirsOnly = "Dirs Only";

struct DefaultCase {
    // Becomes the last part of the test name through the lambda of the suite, so it must be unique
    // within its table and hold nothing but letters, digits or underscores.
    const char* name;
    std::string folder;
    std::optional<std::string> label;  // of the disc in E: (or the mount); nothing: unreadable
    // Written without a trailing separator; the derivation puts one in, so "c:" leads to
    // "c:\[HOLIDAY]_Photos_List[...]".
    std::string desktop;
    std::string ruleName;
    std::string expected;
};

// GoogleTest finds this overload through the namespace of DefaultCase. Without it, a row is
// printed as a dump of its raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* out) { *out << c.name; }

std::string Derive(CPathChecker& checker, const DefaultCase& c) {
    // Starts with a text that no row expects, so a call that returns true without storing a path
    // still fails the comparison in the caller.
    std::string listPath = "unchanged";
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(MakeDefaultListPath(checker, c.folder, c.desktop, c.ruleName, listPath));
    return listPath;
}

// C: fixed, F: remote, E: a CD-ROM drive holding the disc of the row.
class WindowsDefaultListPath : public testing::TestWithParam<DefaultCase> {};

TEST_P(WindowsDefaultListPath, MatchesWorkedExample) {
    const DefaultCase& c = GetParam();
    // The row's label is given to E: alone. Rows on C: and F: carry HOLIDAY as well, and its
    // absence from their expected paths shows that a label has no effect beside the folder.
    auto drives = std::make_shared<FakeDriveSource>(
        std::vector<FakeDrive>{
            {"C:\\", driveFixed}, {"E:\\", driveCdRom, c.label}, {"F:\\", driveRemote}},
        PathRules::windows);
    // The lead byte test is what makes 81 5C one character. With it "C:\Windows\" loses its last
    // backslash, while a folder ending in 81 5C keeps both bytes.
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);
    EXPECT_EQ(Derive(checker, c), c.expected);
}

const std::string kDesk = "D:\\Profile\\Desktop";
const std::optional<std::string> kHoliday = "HOLIDAY";
// Holds a string, though an empty one, and so differs from kNoDisc, which holds none. Both end in
// the same fallback, the drive letter as typed and without brackets: "e:\Photos" gives "e_Photos".
const std::optional<std::string> kNoLabel = std::string();
const std::optional<std::string> kNoDisc = std::nullopt;

// Beside the folder, a trailing backslash is dropped and "_List[rule].txt" added; a root has no
// name of its own, so its letter serves: "C:\" gives "C:\C_List[...]". From the disc, the name is
// the label in brackets, then the path below the root with underscores for backslashes:
// "E:\Photos\2002" gives "[HOLIDAY]_Photos_2002". In rule names both kinds of slash and control
// characters become underscores, one for one, while brackets and a trailing space stay.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, WindowsDefaultListPath,
    testing::Values(
        DefaultCase{"Folder", "C:\\Windows", kHoliday, kDesk, kAll,
                    "C:\\Windows_List[All Dirs and Files].txt"},
        DefaultCase{"FolderBackslash", "C:\\Windows\\", kHoliday, kDesk, kAll,
                    "C:\\Windows_List[All Dirs and Files].txt"},
        DefaultCase{"Root", "C:\\", kHoliday, kDesk, kAll, "C:\\C_List[All Dirs and Files].txt"},
        DefaultCase{"BareLowerDrive", "c:", kHoliday, kDesk, kAll,
                    "c:\\c_List[All Dirs and Files].txt"},
        DefaultCase{"RemoteUserRule", "F:\\Music\\Live", kHoliday, kDesk, "Audio",
                    "F:\\Music\\Live_List[Audio].txt"},
        DefaultCase{"Disc", "E:\\Photos\\2002", kHoliday, kDesk, kDirsOnly,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_Photos_2002_List[Dirs Only].txt"},
        DefaultCase{"DiscBackslash", "E:\\Photos\\2002\\", kHoliday, kDesk, kDirsOnly,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_Photos_2002_List[Dirs Only].txt"},
        DefaultCase{"DiscRoot", "E:\\", kHoliday, kDesk, kAll,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_List[All Dirs and Files].txt"},
        DefaultCase{"DiscEmptyLabel", "e:\\Photos", kNoLabel, kDesk, kAll,
                    "D:\\Profile\\Desktop\\e_Photos_List[All Dirs and Files].txt"},
        DefaultCase{"NoDisc", "e:\\Photos", kNoDisc, kDesk, kAll,
                    "D:\\Profile\\Desktop\\e_Photos_List[All Dirs and Files].txt"},
        DefaultCase{"BareDiscDrive", "E:", kNoLabel, kDesk, kAll,
                    "D:\\Profile\\Desktop\\E_List[All Dirs and Files].txt"},
        DefaultCase{"NoDesktopKnown", "E:\\Photos", kHoliday, "c:", kAll,
                    "c:\\[HOLIDAY]_Photos_List[All Dirs and Files].txt"},
        DefaultCase{"EmptyFolder", "", kHoliday, kDesk, "Audio", ""},
        // Backslash and underscore give the same name on the desktop.
        DefaultCase{"BackslashAsUnderscore", "E:\\a\\b", kHoliday, kDesk, kAll,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_a_b_List[All Dirs and Files].txt"},
        DefaultCase{"UnderscoreStays", "E:\\a_b", kHoliday, kDesk, kAll,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_a_b_List[All Dirs and Files].txt"},
        DefaultCase{"RuleNameUnchanged", "C:\\x", kHoliday, kDesk, "[My] rule ",
                    "C:\\x_List[[My] rule ].txt"},
        // A rule name from a hand-edited settings file must not lead the
        // list file into another folder or put a line break into its name.
        DefaultCase{"SeparatorsInRuleName", "C:\\x", kHoliday, kDesk, "..\\..\\a/b",
                    "C:\\x_List[.._.._a_b].txt"},
        DefaultCase{"ControlCharsInRuleName", "E:\\x", kHoliday, kDesk,
                    "\x01"
                    "a\nb\tc\x7f",
                    "D:\\Profile\\Desktop\\[HOLIDAY]_x_List[_a_b_c_].txt"},
        DefaultCase{"TrailByteInRuleName", "C:\\x", kHoliday, kDesk, "\x81\\z",
                    "C:\\x_List[\x81\\z].txt"},
        // Code page 936: 81 5C ends in the byte of a backslash but is one
        // character; it is neither cut nor turned into an underscore.
        DefaultCase{"TrailByteAtEndBeside", "C:\\\x81\\", kHoliday, kDesk, kAll,
                    "C:\\\x81\\_List[All Dirs and Files].txt"},
        DefaultCase{"TrailByteAtEndOnDisc", "E:\\\x81\\", kHoliday, kDesk, kAll,
                    "D:\\Profile\\Desktop\\[HOLIDAY]_\x81\\_List[All Dirs and Files].txt"}),
    [](const testing::TestParamInfo<DefaultCase>& row) { return row.param.name; });

// The folder has a small drive letter and the drive row a capital one. The drive is still found,
// and the root in the query keeps the letter as typed.
TEST(WindowsDefaultListPathLabels, LabelIsAskedForTheRootBuiltFromTheFolder) {
    auto drives = std::make_shared<FakeDriveSource>(
        std::vector<FakeDrive>{{"E:\\", driveCdRom, kHoliday}}, PathRules::windows);
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);
    std::string listPath;
    ASSERT_TRUE(MakeDefaultListPath(checker, "e:\\Photos", kDesk, kAll, listPath));
    EXPECT_EQ(drives->labelRoots, std::vector<std::string>{"e:\\"});
    // Beside the folder, no label is asked for.
    ASSERT_TRUE(MakeDefaultListPath(checker, "", kDesk, kAll, listPath));
    // The count runs over both calls on the same fake: one query from "e:\Photos" and none added
    // by the second call.
    EXPECT_EQ(drives->labelQueries, 1);
}

// A refusal has two halves, the false result and an untouched output string, so a caller can keep
// showing the path it had before.
TEST(WindowsDefaultListPathRefused, FolderFailingTheCheckLeavesTheListPath) {
    auto drives = std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"C:\\", driveFixed}},
                                                    PathRules::windows);
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);
    // In turn: a network path, a drive that the source does not have, a colon after the one of the
    // drive, and two letters before the colon.
    for (const char* folder : {"\\\\server\\share", "Q:\\x", "c:\\a:b", "cc:"}) {
        // Set anew for each folder, so that one overwritten path cannot spoil the check of the
        // next.
        std::string listPath = "C:\\old_List[Audio].txt";
        EXPECT_FALSE(MakeDefaultListPath(checker, folder, kDesk, kAll, listPath)) << folder;
        EXPECT_EQ(listPath, "C:\\old_List[Audio].txt") << folder;
    }
}

TEST(ListPathRuleName, UserRuleOrNameByIndex) {
    CRuleList rules;
    // The first user rule gets index 2, since 0 and 1 stand for the two built-in rules.
    rules.AddTail(std::make_unique<CRule>("Audio"));
    const auto nameOfIndex = [&rules](int nRule) {
        const std::optional<ListRule> rule = RuleFromIndex(rules, nRule);
        // An index without a rule is passed on as a null pointer. Otherwise the pointer leads into
        // the local optional, which lives just until the lambda returns.
        return ListPathRuleName(rule ? &*rule : nullptr);
    };
    EXPECT_EQ(nameOfIndex(2), "Audio");
    EXPECT_EQ(nameOfIndex(0), "All Dirs and Files");
    // Capital O, as the combo box writes it; the list header says "Dirs only".
    EXPECT_EQ(nameOfIndex(1), "Dirs Only");
    // An index below the range gives the same placeholder text as one past the end, rather than an
    // error.
    EXPECT_EQ(nameOfIndex(-1), "Rule name absent");
    // A user rule index for which the sheet has no rule object.
    EXPECT_EQ(nameOfIndex(7), "Rule name absent");
}

// "/" fixed, "/media/cdrom" a disc with the row's label, "/media/disc" a
// disc without label, "/srv/ro" a read-only mount whose label is unreadable.
class PosixDefaultListPath : public testing::TestWithParam<DefaultCase> {};

TEST_P(PosixDefaultListPath, FollowsTheHostRules) {
    const DefaultCase& c = GetParam();
    // "/" is a prefix of the other mounts, so the longest matching mount has to win:
    // "/media/cdrom/Photos/2002" counts as on the disc, not on the fixed root. The match goes by
    // whole path components, which is why "/media/cdrom2/a" belongs to "/" and keeps its list
    // beside it.
    auto drives = std::make_shared<FakeDriveSource>(
        std::vector<FakeDrive>{{"/", driveFixed},
                               {"/media/cdrom", driveCdRom, c.label},
                               {"/media/disc", driveCdRom, std::string()},
                               {"/srv/ro", driveCdRom, std::nullopt}},
        PathRules::posix);
    CPathChecker checker(drives, PathRules::posix);
    EXPECT_EQ(Derive(checker, c), c.expected);
}

const std::string kHomeDesk = "/home/u/Desktop";

// Without a usable label the last component of the mount point stands in, without brackets:
// "/media/disc/a" gives "disc_a" and "/srv/ro/x/y" gives "ro_x_y". A slash inside a label or rule
// name becomes an underscore, so "A/B" gives "[A_B]".
INSTANTIATE_TEST_SUITE_P(
    HostExamples, PosixDefaultListPath,
    testing::Values(
        DefaultCase{"Folder", "/home/u/Data", kHoliday, kHomeDesk, kAll,
                    "/home/u/Data_List[All Dirs and Files].txt"},
        DefaultCase{"FolderSlashes", "/home/u/Data/", kHoliday, kHomeDesk, kAll,
                    "/home/u/Data_List[All Dirs and Files].txt"},
        DefaultCase{"Root", "/", kHoliday, kHomeDesk, kDirsOnly, "/root_List[Dirs Only].txt"},
        DefaultCase{"Disc", "/media/cdrom/Photos/2002", kHoliday, kHomeDesk, kDirsOnly,
                    "/home/u/Desktop/[HOLIDAY]_Photos_2002_List[Dirs Only].txt"},
        DefaultCase{"DiscSlash", "/media/cdrom/Photos/2002/", kHoliday, kHomeDesk, kDirsOnly,
                    "/home/u/Desktop/[HOLIDAY]_Photos_2002_List[Dirs Only].txt"},
        DefaultCase{"DiscMountPoint", "/media/cdrom", kHoliday, kHomeDesk, kAll,
                    "/home/u/Desktop/[HOLIDAY]_List[All Dirs and Files].txt"},
        DefaultCase{"DiscWithoutLabel", "/media/disc/a", kHoliday, kHomeDesk, kAll,
                    "/home/u/Desktop/disc_a_List[All Dirs and Files].txt"},
        DefaultCase{"UnreadableLabel", "/srv/ro/x/y", kHoliday, kHomeDesk, kAll,
                    "/home/u/Desktop/ro_x_y_List[All Dirs and Files].txt"},
        // A slash in a label must not lead into a folder on the desktop.
        DefaultCase{"SlashInLabel", "/media/cdrom/a", std::string("A/B"), kHomeDesk, kAll,
                    "/home/u/Desktop/[A_B]_a_List[All Dirs and Files].txt"},
        DefaultCase{"NameSharingPrefix", "/media/cdrom2/a", kHoliday, kHomeDesk, kAll,
                    "/media/cdrom2/a_List[All Dirs and Files].txt"},
        DefaultCase{"DesktopIsRoot", "/media/disc/a", kHoliday, "", kAll,
                    "/disc_a_List[All Dirs and Files].txt"},
        DefaultCase{"EmptyFolder", "", kHoliday, kHomeDesk, kAll, ""},
        DefaultCase{"SlashInRuleName", "/home/u/Data", kHoliday, kHomeDesk, "../../etc/x",
                    "/home/u/Data_List[.._.._etc_x].txt"},
        DefaultCase{"SlashInRuleNameOnDisc", "/media/cdrom/a", kHoliday, kHomeDesk, "x/y",
                    "/home/u/Desktop/[HOLIDAY]_a_List[x_y].txt"},
        DefaultCase{"ControlCharsInRuleName", "/home/u/Data", kHoliday, kHomeDesk,
                    "\x01"
                    "a\nb\x1f\x7f",
                    "/home/u/Data_List[_a_b__].txt"},
        // Backslashes are name characters here; UTF-8 bytes stay as they are.
        DefaultCase{"OtherBytesInRuleName", "/home/u/Data", kHoliday, kHomeDesk, "a\\b \xC3\xBC",
                    "/home/u/Data_List[a\\b \xC3\xBC].txt"}),
    [](const testing::TestParamInfo<DefaultCase>& row) { return row.param.name; });

// The mount "/" has no last component to take a name from, so "root" is used. "/usr/share/" gives
// "root_usr_share", and "/" itself adds nothing after "root".
TEST(PosixDefaultListPathRoot, ReadOnlyRootIsNamedRoot) {
    auto drives = std::make_shared<FakeDriveSource>(
        std::vector<FakeDrive>{{"/", driveCdRom, std::string()}}, PathRules::posix);
    CPathChecker checker(drives, PathRules::posix);
    std::string listPath;
    ASSERT_TRUE(MakeDefaultListPath(checker, "/usr/share/", kHomeDesk, kAll, listPath));
    EXPECT_EQ(listPath, "/home/u/Desktop/root_usr_share_List[All Dirs and Files].txt");
    ASSERT_TRUE(MakeDefaultListPath(checker, "/", kHomeDesk, kAll, listPath));
    EXPECT_EQ(listPath, "/home/u/Desktop/root_List[All Dirs and Files].txt");
}

// Guards against a derived path the user cannot write ("Access denied." at
// the open, /usr/share/doc as an ordinary user): where the folder's parent
// refuses new files, the list goes onto the desktop as from a read-only
// drive; a parent that takes them keeps the list beside the folder.
TEST(PosixDefaultListPathClosedParent, GoesToTheDesktopAsFromAReadOnlyDrive) {
    struct Row {
        const char* folder;
        std::vector<std::string> closed;
        const char* parent;  // the folder asked about
        const char* expected;
    };
    // A trailing slash does not change which parent is asked about, and "/" counts as its own
    // parent. The "/srv/data/x" row shows that a fixed drive's label is used too once the list
    // moves to the desktop: "[STORE]_x".
    const Row rows[] = {
        {"/usr/share/doc",
         {"/usr/share"},
         "/usr/share",
         "/home/u/Desktop/root_usr_share_doc_List[All Dirs and Files].txt"},
        {"/usr/share/doc/",
         {"/usr/share"},
         "/usr/share",
         "/home/u/Desktop/root_usr_share_doc_List[All Dirs and Files].txt"},
        {"/usr", {"/"}, "/", "/home/u/Desktop/root_usr_List[All Dirs and Files].txt"},
        {"/", {"/"}, "/", "/home/u/Desktop/root_List[All Dirs and Files].txt"},
        {"/srv/data/x",
         {"/srv/data"},
         "/srv/data",
         "/home/u/Desktop/[STORE]_x_List[All Dirs and Files].txt"},
        // Only the parent counts: the folder itself may be closed.
        {"/home/u/Data",
         {"/home/u/Data", "/usr/share"},
         "/home/u",
         "/home/u/Data_List[All Dirs and Files].txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        // A new source for each row, so createQueries holds the questions of that row alone.
        auto drives = std::make_shared<FakeDriveSource>(
            std::vector<FakeDrive>{{"/", driveFixed}, {"/srv/data", driveFixed, "STORE"}},
            PathRules::posix);
        drives->closedFolders = row.closed;
        CPathChecker checker(drives, PathRules::posix);
        std::string listPath;
        ASSERT_TRUE(MakeDefaultListPath(checker, row.folder, kHomeDesk, kAll, listPath));
        EXPECT_EQ(listPath, row.expected);
        // Comparing the whole vector also fails when the parent is asked about twice or the folder
        // itself is asked about.
        EXPECT_EQ(drives->createQueries, std::vector<std::string>{row.parent});
    }
}

TEST(PosixDefaultListPathRefused, FolderFailingTheCheckLeavesTheListPath) {
    auto drives = std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"/", driveFixed}},
                                                    PathRules::posix);
    CPathChecker checker(drives, PathRules::posix);
    // The last folder needs its explicit length of 4: built from the literal alone, the string
    // would end at the zero byte and be the valid path "/a".
    for (const std::string& folder :
         {std::string("relative/x"), std::string("//server/x"), std::string("/a\0b", 4)}) {
        std::string listPath = "/old_List[Audio].txt";
        EXPECT_FALSE(MakeDefaultListPath(checker, folder, kHomeDesk, kAll, listPath));
        EXPECT_EQ(listPath, "/old_List[Audio].txt");
    }
}

}  // namespace
}  // namespace folvex
