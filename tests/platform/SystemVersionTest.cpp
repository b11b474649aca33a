/*
 * Checks the text that describes the operating system, against fixed inputs and then against the
 * running host. One table of version records goes through AppendWindowsVersion, another of
 * os-release texts and kernel names through AppendLinuxVersion. Both functions append to a string
 * the caller already holds, so several tests start from "prefix|" and expect it to survive. The
 * Windows and Linux tables need no matching host, while the last test asks uname and is left out
 * on Windows.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/utsname.h>
#endif

#include <cstring>
#include <optional>
#include <string>

#include "platform/SystemVersion.h"

namespace folvex {
namespace {

// One row of the table: the record, the product value that goes with it and the exact text to be
// appended.
struct VersionCase {
    const char* name;
    // Filled in the order major, minor, build, platform id, service pack text. On platform 1 the
    // last field carries a letter instead, such as " A " for the second edition of Windows 98.
    OsVersionRecord version;
    // No value means that none could be had, and the edition is then left out. The rows spell
    // known values in differing case, "WinNT" and "WINNT", and both must give Professional;
    // "WINNTX" must match nothing, so the whole value counts and not its start.
    std::optional<std::string> productType;
    // Without the prefix that the test puts in front. Texts of the NT family end in a line break,
    // the other non-empty ones in a blank; an unknown version or platform appends nothing.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VersionCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class WindowsVersionText : public testing::TestWithParam<VersionCase> {};

TEST_P(WindowsVersionText, GivesExactText) {
    const VersionCase& c = GetParam();
    std::string text = "prefix|";
    // In the row BuildLow16Bits the build 0x0A280A28 is cut to 0x0A28, which is 2600, the same
    // text as for a plain 2600.
    AppendWindowsVersion(text, c.version, c.productType);
    EXPECT_EQ(text, "prefix|" + c.expected);
}

// Platform ids: 0 Win32s, 1 Windows 95/98/Me, 2 NT.
INSTANTIATE_TEST_SUITE_P(
    Examples, WindowsVersionText,
    testing::Values(
        VersionCase{"XpProfessionalSp2",
                    {5, 1, 2600, 2, "Service Pack 2"},
                    "WinNT",
                    "Microsoft Windows XP Professional Service Pack 2 (Build 2600)\n"},
        VersionCase{"Nt4ServerSp6",
                    {4, 0, 1381, 2, "Service Pack 6"},
                    "LANMANNT",
                    "Microsoft Windows NT Server version 4.0 Service Pack 6 (Build 1381)\n"},
        VersionCase{"AdvancedServer",
                    {5, 0, 2195, 2, "Service Pack 4"},
                    "ServerNT",
                    "Microsoft Windows 2000 Advanced Server Service Pack 4 (Build 2195)\n"},
        // The blank before the parenthesis stays when the text is empty.
        VersionCase{"Win2000NoServicePack",
                    {5, 0, 2195, 2, ""},
                    "WINNT",
                    "Microsoft Windows 2000 Professional  (Build 2195)\n"},
        VersionCase{"Nt4NoServicePack",
                    {4, 0, 1381, 2, ""},
                    std::nullopt,
                    "Microsoft Windows NT version 4.0  (Build 1381)\n"},
        VersionCase{"Version52HasNoName",
                    {5, 2, 3790, 2, "Service Pack 1"},
                    "WINNT",
                    "Professional Service Pack 1 (Build 3790)\n"},
        VersionCase{"Version6HasNoName",
                    {6, 1, 7601, 2, "Service Pack 1"},
                    "LanmanNT",
                    "Server Service Pack 1 (Build 7601)\n"},
        VersionCase{"NoProductValue",
                    {5, 1, 2600, 2, "Service Pack 3"},
                    std::nullopt,
                    "Microsoft Windows XP Service Pack 3 (Build 2600)\n"},
        VersionCase{"UnknownProductValue",
                    {5, 1, 2600, 2, ""},
                    "WINNTX",
                    "Microsoft Windows XP  (Build 2600)\n"},
        // Only the low 16 bits of the build number are shown.
        VersionCase{"BuildLow16Bits",
                    {5, 1, 0x0A280A28, 2, ""},
                    std::nullopt,
                    "Microsoft Windows XP  (Build 2600)\n"},
        VersionCase{
            "Win98Se", {4, 10, 0x040A08AE, 1, " A "}, std::nullopt, "Microsoft Windows 98 SE "},
        VersionCase{"Win98", {4, 10, 1998, 1, " "}, std::nullopt, "Microsoft Windows 98 "},
        VersionCase{
            "Win95Osr2C", {4, 0, 1111, 1, " C"}, std::nullopt, "Microsoft Windows 95 OSR2 "},
        VersionCase{
            "Win95Osr2B", {4, 0, 1111, 1, " B"}, std::nullopt, "Microsoft Windows 95 OSR2 "},
        VersionCase{
            "Win95OtherLetter", {4, 0, 950, 1, " A"}, std::nullopt, "Microsoft Windows 95 "},
        VersionCase{"Win95EmptyText", {4, 0, 950, 1, ""}, std::nullopt, "Microsoft Windows 95 "},
        VersionCase{"WinMe", {4, 90, 3000, 1, ""}, std::nullopt, "Microsoft Windows Me "},
        VersionCase{"Win9xOtherMinor", {4, 20, 0, 1, ""}, std::nullopt, ""},
        VersionCase{"Win9xOtherMajor", {5, 0, 0, 1, ""}, std::nullopt, ""},
        // The product value is asked for on the NT family only.
        VersionCase{"Win32s", {1, 0, 0, 0, "x"}, "WINNT", "Microsoft Win32s "},
        VersionCase{"OtherPlatform", {10, 0, 19045, 3, ""}, "WINNT", ""}),
    [](const testing::TestParamInfo<VersionCase>& row) { return row.param.name; });

TEST(LinuxVersionText, PrettyNameAndKernel) {
    // NAME comes first and is also usable, so the test shows that PRETTY_NAME is preferred
    // wherever it stands in the text.
    const std::string osRelease =
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\n"
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
        "ID=debian\n";
    std::string text = "prefix|";
    AppendLinuxVersion(text, osRelease, "6.1.0");
    EXPECT_EQ(text, "prefix|Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0)\n");
}

TEST(LinuxVersionText, QuotingAndFallbacks) {
    using namespace std::string_literals;
    struct Case {
        std::string osRelease;
        std::string kernel;
        std::string expected;
    };
    // A later PRETTY_NAME replaces an earlier one, an empty one falls back to NAME, and with
    // neither the name is "Linux". XPRETTY_NAME must not be taken for the key it ends in. Quotes
    // of both kinds, backslash escapes and a carriage return at the end of the line are removed.
    // An empty kernel drops the whole bracket. The last row needs the s suffix, since a plain
    // literal would end at its zero byte, and its bytes that are no UTF-8 pass through unchanged.
    const Case cases[] = {
        {"PRETTY_NAME='Single Quoted'\n", "6.1.0-18-amd64",
         "Single Quoted (Kernel 6.1.0-18-amd64)\n"},
        {"PRETTY_NAME=Bare\r\n", "6.1", "Bare (Kernel 6.1)\n"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$x\"\n", "6.1", "Say \"hi\" $x (Kernel 6.1)\n"},
        {"PRETTY_NAME=\"First\"\nPRETTY_NAME=\"Second\"\n", "6.1", "Second (Kernel 6.1)\n"},
        {"NAME=\"Only Name\"\nXPRETTY_NAME=no\n", "6.1", "Only Name (Kernel 6.1)\n"},
        {"PRETTY_NAME=\"\"\nNAME=Named\n", "6.1", "Named (Kernel 6.1)\n"},
        {"", "6.1", "Linux (Kernel 6.1)\n"},
        {"PRETTY_NAME=\"Debian\"\n", "", "Debian\n"},
        {"PRETTY_NAME=\"\xFF\xFE\"\n\0garbage"s, "6.1", "\xFF\xFE (Kernel 6.1)\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        AppendLinuxVersion(text, c.osRelease, c.kernel);
        EXPECT_EQ(text, c.expected) << c.osRelease;
    }
}

#ifndef _WIN32
// Not on Windows: it compares with the kernel that uname names.
TEST(LinuxVersionText, HostDescriptionNamesTheRunningKernel) {
    // The test can't know the distribution's name, so it checks the start and the end of the text
    // and then that something stands between them.
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    std::string text = "prefix|";
    ASSERT_TRUE(GetSystemVersion(text));
    EXPECT_TRUE(text.starts_with("prefix|")) << text;
    EXPECT_TRUE(text.ends_with(std::string(" (Kernel ") + names.release + ")\n")) << text;
    // The fixed parts are 18 characters long. With a release of "6.1.0" that makes 23, so the text
    // needs at least 24, which means a name of one character or more.
    EXPECT_GT(text.size(), std::string("prefix| (Kernel )\n").size() + std::strlen(names.release));
}
#endif

}  // namespace
}  // namespace folvex
