/*
 * Pins which paths CPathChecker accepts under Windows and POSIX rules, and what it leaves in
 * m_bWritable and m_drives. A check judges part of the path's form, asks the drive source for its
 * roots, finds the one the path lies on and asks for its kind; under Windows rules some faults of
 * form are judged only after that. FakeDriveSource counts and records these questions, so the
 * tests can prove their order and number. ReadDriveReport is tested apart, with lambdas in place
 * of the system call that fills its buffer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "job/PathCheck.h"
#include "support/FakeDriveSource.h"

namespace folvex {
namespace {

using test::FakeDrive;
using test::FakeDriveSource;

struct PathCase {
    const char* name;
    // A std::string and not a C string, because the ZeroByte rows carry a zero byte in the middle
    // and need their length given.
    std::string path;
    // True for a path that will be written to, such as a list file. A read-only drive makes the
    // path invalid only then; otherwise it just clears m_bWritable.
    bool requireWritable;
    bool valid;
    bool writable;  // m_bWritable afterwards
};

// Prints the name alone, since a path here can hold a zero byte or be 10000 bytes long.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

// Drives C: fixed, D: CD-ROM, E: RAM disk, F: remote, A: removable,
// G: unknown kind, H: a root the type query does not know.
std::shared_ptr<FakeDriveSource> WindowsDrives() {
    // Returned as the fake's own type, so that a test can read its counters while the checker
    // shares the same object.
    return std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"A:\\", driveRemovable},
                                                                    {"C:\\", driveFixed},
                                                                    {"D:\\", driveCdRom},
                                                                    {"E:\\", driveRamDisk},
                                                                    {"F:\\", driveRemote},
                                                                    {"G:\\", driveUnknown},
                                                                    {"H:\\", driveNoRootDir}},
                                             PathRules::windows);
}

// Adds nothing to its base; a suite of its own lets these rows and the POSIX rows share PathCase
// while running different test bodies.
class WindowsPathRules : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathRules, JudgesPathAndDrive) {
    const PathCase& c = GetParam();
    auto drives = WindowsDrives();
    // The last argument tells which bytes begin a two-byte character, so that the second byte of a
    // pair is not taken for a separator.
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);
    checker.m_bWritable = !c.writable;  // the check must set it either way
    EXPECT_EQ(checker.IsValidPath(c.path, c.requireWritable), c.valid);
    EXPECT_EQ(checker.m_bWritable, c.writable);
}

// Fixed, removable and remote drives count as writable, the other kinds do not. "D:\\Photos" is
// valid as a folder with m_bWritable false, and invalid once writing is required. Paths refused
// before a drive is found, such as "cc:\\x" or the missing letter Q, leave the flag true.
// LeadByteLast ends on the first half of a pair, where the scan must not step past the end.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, WindowsPathRules,
    testing::Values(PathCase{"Empty", "", true, true, true},
                    PathCase{"BareDrive", "c:", false, true, true},
                    PathCase{"UpperFixed", "C:\\Data", true, true, true},
                    PathCase{"LowerFixed", "c:\\Data", true, true, true},
                    PathCase{"DriveRoot", "C:\\", true, true, true},
                    PathCase{"Removable", "a:\\x", true, true, true},
                    PathCase{"Remote", "F:\\Music\\Live", true, true, true},
                    PathCase{"CdRomFolder", "D:\\Photos", false, true, false},
                    PathCase{"CdRomListFile", "D:\\Photos", true, false, false},
                    PathCase{"RamDiskFolder", "e:\\tmp", false, true, false},
                    PathCase{"RamDiskListFile", "e:\\tmp", true, false, false},
                    PathCase{"UnknownKind", "G:\\x", true, false, false},
                    PathCase{"NoRootDirKind", "H:\\x", false, true, false},
                    PathCase{"MissingLetter", "Q:\\x", false, false, true},
                    PathCase{"NoBackslashAfterColon", "c:x", false, false, true},
                    PathCase{"ColonAfterDrive", "c:\\a:b", false, false, true},
                    PathCase{"FirstColonNotSecond", "cc:\\x", false, false, true},
                    PathCase{"DigitForLetter", "1:\\x", false, false, true},
                    PathCase{"NoLetter", ":\\x", false, false, true},
                    PathCase{"DoubleBackslash", "c:\\a\\\\b", false, false, true},
                    PathCase{"NetworkPath", "\\\\server\\share", false, false, true},
                    PathCase{"NoColon", "Data", false, false, true},
                    PathCase{"SlashNotJudged", "c:\\a/b", false, true, true},
                    // The drive is judged before the rest of the form: a malformed path
                    // on a CD-ROM still leaves the drive's kind behind.
                    PathCase{"MalformedOnCdRom", "d:x", false, false, false},
                    PathCase{"ColonAfterDriveOnCdRom", "D:\\a:b", false, false, false},
                    // A zero byte would cut the path short in every host call.
                    PathCase{"ZeroByte", std::string("c:\\a\0b", 6), false, false, true},
                    PathCase{"LongPath", "c:\\" + std::string(9997, 'a'), true, true, true},
                    // Code page 936: 81 5C and 81 3A are single characters, so their
                    // second bytes are neither backslash nor colon.
                    PathCase{"TrailByteBackslash", "c:\\\x81\\\\x", false, true, true},
                    PathCase{"TrailByteColon", "c:\\\x81:x", false, true, true},
                    PathCase{"LeadByteLast", "c:\\ab\x81", false, true, true},
                    PathCase{"DoubleBackslashAfterPair", "c:\\\x81\x41\\\\x", false, false, true}),
    [](const testing::TestParamInfo<PathCase>& row) { return row.param.name; });

TEST(WindowsPathRulesCodePage, SingleByteCodePageSeesEveryBackslashAndColon) {
    // The same bytes as TrailByteBackslash and TrailByteColon, read with a
    // code page without double-byte characters.
    CPathChecker checker(WindowsDrives(), PathRules::windows, [](unsigned char) { return false; });
    // Read byte by byte, 81 5C 5C holds two backslashes in a row and is refused. With code page
    // 936 the first 5C belongs to 81, which leaves a single backslash.
    EXPECT_FALSE(checker.IsValidPath("c:\\\x81\\\\x", false));
    EXPECT_FALSE(checker.IsValidPath("c:\\\x81:x", false));
}

// A missing report is not the same as a report without the letter: here q: is accepted and stays
// writable, while Q: is refused when a list of drives exists that lacks it.
TEST(WindowsPathRulesDrives, NoDriveReportSkipsTheDriveTest) {
    auto drives = std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{}, PathRules::windows,
                                                    /*reports=*/false);
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);
    EXPECT_TRUE(checker.IsValidPath("q:\\x", true));
    EXPECT_TRUE(checker.m_bWritable);
    EXPECT_TRUE(checker.m_drives.empty());
    EXPECT_EQ(drives->kindQueries, 0);
    // The form is still judged.
    EXPECT_FALSE(checker.IsValidPath("q:x", false));
}

TEST(WindowsPathRulesDrives, DrivesAreAskedAfreshOnlyOnceTheFormPasses) {
    auto drives = WindowsDrives();
    CPathChecker checker(drives, PathRules::windows, IsCodePage936LeadByte);

    // Each of these is refused by form alone, before the source is asked. That includes the double
    // backslash, which is judged ahead of the drive.
    for (const char* refused : {"cc:\\x", "1:\\x", "c:\\a\\\\b", "\\\\server\\share", "x"}) {
        EXPECT_FALSE(checker.IsValidPath(refused, false)) << refused;
    }
    EXPECT_EQ(drives->rootQueries, 0);
    EXPECT_TRUE(checker.m_drives.empty());

    // One drive-list query and one drive-type query per check, with the
    // root as reported but lower-cased.
    EXPECT_TRUE(checker.IsValidPath("D:\\Photos", false));
    EXPECT_EQ(drives->rootQueries, 1);
    EXPECT_EQ(drives->kindQueries, 1);
    ASSERT_EQ(drives->kindRoots.size(), 1u);
    // The source reported "D:\\", and the kind is asked for in lower case; m_drives below keeps
    // the letters as they were reported.
    EXPECT_EQ(drives->kindRoots[0], "d:\\");
    EXPECT_EQ(checker.m_drives,
              (std::vector<std::string>{"A:\\", "C:\\", "D:\\", "E:\\", "F:\\", "G:\\", "H:\\"}));

    // The backslash after the colon is judged only after the drive, so this refused path still
    // costs one query of each kind. The root list is fetched again and not reused from the check
    // before.
    EXPECT_FALSE(checker.IsValidPath("c:x", false));
    EXPECT_EQ(drives->rootQueries, 2);
    EXPECT_EQ(drives->kindQueries, 2);
}

// The flag has to be reset at the start of each check. "cc:\\x" never reaches a drive, so without
// the reset the false left by D: would still stand.
TEST(WindowsPathRulesDrives, WritableDescribesTheLastPathJudged) {
    CPathChecker checker(WindowsDrives(), PathRules::windows, IsCodePage936LeadByte);
    EXPECT_FALSE(checker.IsValidPath("D:\\x", true));
    EXPECT_FALSE(checker.m_bWritable);
    EXPECT_FALSE(checker.IsValidPath("cc:\\x", false));
    EXPECT_TRUE(checker.m_bWritable);
}

TEST(DriveReport, ReadsTheRootsOfA256ByteReport) {
    // 26 roots: 104 bytes and the final zero byte.
    std::string report;
    // Each root takes four bytes: letter, colon, backslash and zero. The characters are listed one
    // by one because appending a literal would stop at its zero byte.
    for (char letter = 'A'; letter <= 'Z'; ++letter) report += std::string{letter, ':', '\\', '\0'};
    std::vector<std::size_t> sizes;
    // Answers with the length without the final zero if the report fits, or else with the size
    // needed including that zero, as the Windows call for drive strings does.
    auto query = [&](std::size_t size, char* buffer) -> std::size_t {
        sizes.push_back(size);
        if (report.size() + 1 > size) return report.size() + 1;
        std::copy(report.begin(), report.end(), buffer);
        return report.size();
    };
    std::vector<std::string> roots;
    ASSERT_TRUE(ReadDriveReport<char>(query, roots));
    ASSERT_EQ(roots.size(), 26u);
    EXPECT_EQ(roots.front(), "A:\\");
    EXPECT_EQ(roots.back(), "Z:\\");
    // 104 + 1 bytes fit into 256, so one question is enough.
    EXPECT_EQ(sizes, std::vector<std::size_t>{256});

    // A report of exactly 255 bytes and its zero byte still fits.
    report = std::string(250, 'x') + std::string("\0c:\\\0", 5);
    // 250 bytes of the first root and 5 more: its zero, three for "c:\\" and another zero. With
    // the final zero that makes 256, exactly the first buffer, so a size test that is too strict
    // by one would ask a second time.
    ASSERT_EQ(report.size(), 255u);
    sizes.clear();
    ASSERT_TRUE(ReadDriveReport<char>(query, roots));
    EXPECT_EQ(roots, (std::vector<std::string>{std::string(250, 'x'), "c:\\"}));
    EXPECT_EQ(sizes, std::vector<std::size_t>{256});
}

TEST(DriveReport, LongerReportIsAskedForAgainNeverReadPastTheBuffer) {
    // Roots longer than three characters (mounted folders) make a report
    // longer than 256 bytes; the first answer is the size it needs.
    std::string report;
    // The first ten roots take 19 bytes each and the other ten 20, zero included, which makes 390.
    for (int i = 0; i < 20; ++i) report += "C:\\Mounted\\Volume" + std::to_string(i) + '\0';
    ASSERT_GT(report.size(), 256u);
    std::vector<std::size_t> sizes;
    auto query = [&](std::size_t size, char* buffer) -> std::size_t {
        sizes.push_back(size);
        if (report.size() + 1 > size) return report.size() + 1;
        std::copy(report.begin(), report.end(), buffer);
        return report.size();
    };
    std::vector<std::string> roots;
    ASSERT_TRUE(ReadDriveReport<char>(query, roots));
    EXPECT_EQ(roots.size(), 20u);
    EXPECT_EQ(roots.back(), "C:\\Mounted\\Volume19");
    // The first answer is 391, and the second buffer is one larger than that, 392. Taking 391 for
    // the length of a report would mean reading beyond the 256 bytes first given.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{256, report.size() + 2}));

    // A report that outgrows every buffer it is given is no report.
    auto growing = [](std::size_t size, char*) -> std::size_t { return size + 10; };
    // Filled beforehand to show that a failed read empties the list and does not leave old roots
    // in it. The source always asks for 10 more than it gets, so the retries have to end at some
    // point.
    roots = {"stale"};
    EXPECT_FALSE(ReadDriveReport<char>(growing, roots));
    EXPECT_TRUE(roots.empty());

    // An answer of 0 is a failed call, and the result is false, not an empty list reported as
    // success.
    auto failing = [](std::size_t, char*) -> std::size_t { return 0; };
    EXPECT_FALSE(ReadDriveReport<char>(failing, roots));
    EXPECT_TRUE(roots.empty());
}

// Mount points "/", "/home", "/media/cdrom" (a disc), "/srv/share" (remote).
std::shared_ptr<FakeDriveSource> PosixDrives() {
    return std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"/", driveFixed},
                                                                    {"/home", driveFixed},
                                                                    {"/media/cdrom", driveCdRom},
                                                                    {"/srv/share", driveRemote}},
                                             PathRules::posix);
}

class PosixPathRules : public testing::TestWithParam<PathCase> {};

TEST_P(PosixPathRules, JudgesPathAndDrive) {
    const PathCase& c = GetParam();
    // No lead-byte function is passed: under these rules neither colon nor backslash is judged, so
    // pairs of bytes do not matter.
    CPathChecker checker(PosixDrives(), PathRules::posix);
    // Starts from the opposite of the expected value, so a check that never sets the flag is
    // caught.
    checker.m_bWritable = !c.writable;
    EXPECT_EQ(checker.IsValidPath(c.path, c.requireWritable), c.valid);
    EXPECT_EQ(checker.m_bWritable, c.writable);
}

// A path must start with a single "/" and hold no double slash and no zero byte; bytes that are
// not valid UTF-8 pass. The mount point itself, with or without a final slash, counts as lying on
// its own drive.
INSTANTIATE_TEST_SUITE_P(
    HostExamples, PosixPathRules,
    testing::Values(PathCase{"Empty", "", true, true, true},
                    PathCase{"Root", "/", true, true, true},
                    PathCase{"HomeFolder", "/home/u/Data", true, true, true},
                    PathCase{"Remote", "/srv/share/x", true, true, true},
                    PathCase{"DiscFolder", "/media/cdrom/Photos", false, true, false},
                    PathCase{"DiscListFile", "/media/cdrom/Photos/list.txt", true, false, false},
                    PathCase{"DiscMountPoint", "/media/cdrom", false, true, false},
                    PathCase{"DiscMountPointSlash", "/media/cdrom/", false, true, false},
                    // Whole names only: /media/cdrom2 lies on "/".
                    PathCase{"NameSharingPrefix", "/media/cdrom2/x", true, true, true},
                    PathCase{"DoubleSlash", "/home//u", false, false, true},
                    PathCase{"LeadingDoubleSlash", "//server/share", false, false, true},
                    PathCase{"Relative", "home/u", false, false, true},
                    PathCase{"Tilde", "~/Data", false, false, true},
                    PathCase{"DriveLetter", "c:\\x", false, false, true},
                    PathCase{"ColonAndBackslashNotJudged", "/home/a:b\\c", true, true, true},
                    PathCase{"ZeroByte", std::string("/home/a\0b", 9), false, false, true},
                    PathCase{"LongPath", "/home/" + std::string(9994, 'a'), true, true, true},
                    PathCase{"InvalidUtf8", "/home/\xFF\xFE\xC3", true, true, true}),
    [](const testing::TestParamInfo<PathCase>& row) { return row.param.name; });

TEST(PosixPathRulesDrives, UnreadableMountTableJudgesNoDrive) {
    auto drives = std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{}, PathRules::posix,
                                                    /*reports=*/false);
    CPathChecker checker(drives, PathRules::posix);
    // Would be refused if the table were known to hold a disc at /media/cdrom; without a table
    // even a path to be written to is accepted.
    EXPECT_TRUE(checker.IsValidPath("/media/cdrom/x", true));
    EXPECT_TRUE(checker.m_bWritable);
    EXPECT_EQ(drives->kindQueries, 0);
    EXPECT_FALSE(checker.IsValidPath("relative", false));
}

TEST(PosixPathRulesDrives, PathOnNoMountPointIsRefused) {
    // A table without "/" (a chroot's partial view): a path outside every
    // mount point names no drive, as a missing letter does.
    auto drives = std::make_shared<FakeDriveSource>(
        std::vector<FakeDrive>{{"/media/cdrom", driveCdRom}}, PathRules::posix);
    CPathChecker checker(drives, PathRules::posix);
    EXPECT_FALSE(checker.IsValidPath("/home/x", false));
    // No drive was found, so no kind was judged, and the flag keeps the value it has at the start
    // of a check.
    EXPECT_TRUE(checker.m_bWritable);
    EXPECT_EQ(checker.DriveRootOf("/media/cdrom/a"), "/media/cdrom");
}

TEST(PosixPathRulesDrives, DeepestMountPointIsTheDrive) {
    // The order is deliberately mixed: for a path below inner, the first root that matches is "/"
    // and the last is "/media", so only choosing the longest match gives the right drive.
    auto drives =
        std::make_shared<FakeDriveSource>(std::vector<FakeDrive>{{"/", driveFixed},
                                                                 {"/media/cdrom", driveCdRom},
                                                                 {"/media/cdrom/inner", driveFixed},
                                                                 {"/media", driveFixed}},
                                          PathRules::posix);
    CPathChecker checker(drives, PathRules::posix);
    EXPECT_TRUE(checker.IsValidPath("/media/cdrom/inner/x", true));
    EXPECT_EQ(drives->kindRoots.back(), "/media/cdrom/inner");
    // "innerx" merely begins with the name inner, so the path falls back to the disc above it and
    // is refused for writing.
    EXPECT_FALSE(checker.IsValidPath("/media/cdrom/innerx", true));
    EXPECT_EQ(drives->kindRoots.back(), "/media/cdrom");
    EXPECT_EQ(checker.DriveRootOf("/media/x"), "/media");
    // Here too whole names are compared: /mediax is not below /media and belongs to "/".
    EXPECT_EQ(checker.DriveRootOf("/mediax"), "/");
}

}  // namespace
}  // namespace folvex
