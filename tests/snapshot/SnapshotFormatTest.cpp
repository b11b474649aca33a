#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "listing/ListCharset.h"
#include "listing/SnapshotFormat.h"
#include "platform/FileFind.h"
#include "snapshot/SnapshotReader.h"
#include "support/FakeHome.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;

// The POSIX rule, a backslash doubled, unless another is asked for.
std::string Json(std::string_view text, JsonFlavor flavor = JsonFlavor::plain,
                 BackslashRule backslash = BackslashRule::doubled) {
    std::string out;
    AppendJsonString(out, text, flavor, backslash);
    return out;
}

TEST(SnapshotFormatTest, JsonStringsEscapeWhatJsonAndTheListNeed) {
    struct Case {
        const char* name;
        std::string text;
        std::string plain;
        std::string html;
    };
    const Case cases[] = {
        {"plain ascii", "readme.txt", "\"readme.txt\"", "\"readme.txt\""},
        {"empty", "", "\"\"", "\"\""},
        // A backslash of a name is two in the decoded string, so the name
        // of the four characters \xFF and the byte FF decode apart.
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\\\\\c\"", "\"a\\\"b\\\\\\\\c\""},
        {"backslash x against a bad byte", "\\xFF\xFF", "\"\\\\\\\\xFF\\\\xFF\"",
         "\"\\\\\\\\xFF\\\\xFF\""},
        {"newline, tab, return", "a\nb\tc\r", "\"a\\nb\\tc\\r\"", "\"a\\nb\\tc\\r\""},
        {"other controls", std::string("x\x01\x1f\0y", 5), "\"x\\u0001\\u001F\\u0000y\"",
         "\"x\\u0001\\u001F\\u0000y\""},
        {"delete, C1 and bidirectional controls", "a\x7f\xC2\x9B\xE2\x80\xAE\xD8\x9C\xE2\x81\xA9",
         "\"a\\u007F\\u009B\\u202E\\u061C\\u2069\"", "\"a\\u007F\\u009B\\u202E\\u061C\\u2069\""},
        {"valid utf-8 passes", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"",
         "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
        {"invalid byte as in the list", "bad\xFFname", "\"bad\\\\xFFname\"", "\"bad\\\\xFFname\""},
        {"latin-1 e acute", "caf\xE9", "\"caf\\\\xE9\"", "\"caf\\\\xE9\""},
        {"cut sequence at the end", "x\xE4\xB8", "\"x\\\\xE4\\\\xB8\"", "\"x\\\\xE4\\\\xB8\""},
        {"stray continuation", "\x80z", "\"\\\\x80z\"", "\"\\\\x80z\""},
        {"overlong slash", "\xC0\xAF", "\"\\\\xC0\\\\xAF\"", "\"\\\\xC0\\\\xAF\""},
        {"surrogate", "\xED\xA0\x80", "\"\\\\xED\\\\xA0\\\\x80\"", "\"\\\\xED\\\\xA0\\\\x80\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\\\xF4\\\\x90\\\\x80\\\\x80\"",
         "\"\\\\xF4\\\\x90\\\\x80\\\\x80\""},
        {"script end tag", "</script><script>alert(1)</script>",
         "\"</script><script>alert(1)</script>\"",
         "\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E\""},
        {"markup and entity", "<img src=x onerror=alert(1)>&amp;",
         "\"<img src=x onerror=alert(1)>&amp;\"",
         "\"\\u003Cimg src=x onerror=alert(1)\\u003E\\u0026amp;\""},
        {"comment opener", "<!--", "\"<!--\"", "\"\\u003C!--\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json(c.text), c.plain) << c.name << ": " << Hex(Json(c.text));
        EXPECT_EQ(Json(c.text, JsonFlavor::html), c.html)
            << c.name << ": " << Hex(Json(c.text, JsonFlavor::html));
    }
}

// The root's name of a Windows snapshot of C:\fixture decoded as C:\\fixture:
// where the backslash is the separator it stays one, as in the list, and
// the reader gives back the name the writer was given.
TEST(SnapshotFormatTest, ASeparatorBackslashStaysOneAndReadsBack) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"drive path", "C:\\fixture\\\xE6\x96\x87", "\"C:\\\\fixture\\\\\xE6\x96\x87\""},
        {"x after a separator that reads as an escape", "C:\\xAB", "\"C:\\\\\\\\x78AB\""},
        {"lower-case digits read as an escape too", "C:\\xab", "\"C:\\\\\\\\x78ab\""},
        {"x that does not", "C:\\xyz\\x4", "\"C:\\\\xyz\\\\x4\""},
    };
    for (const Case& c : cases) {
        const std::string json = Json(c.text, JsonFlavor::plain, BackslashRule::separator);
        EXPECT_EQ(json, c.json) << c.name << ": " << Hex(json);
        // The decoded text, as a JSON reader gives it: each \\ is one backslash.
        std::string decoded;
        for (std::size_t i = 1; i + 1 < json.size(); ++i) {
            if (json[i] == '\\') ++i;
            decoded += json[i];
        }
        EXPECT_EQ(HostNameOfSnapshotText(decoded, BackslashRule::separator), c.text) << c.name;
    }
}

// Expected texts are what tree -h printed for files of these sizes, its
// quirk included: 10189 to 10239 bytes round up to "10.0K".
TEST(SnapshotFormatTest, HumanSizesAsTreePrintsThem) {
    struct Case {
        std::uint64_t size;
        const char* human;
    };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {999, "999"},
        {1023, "1023"},
        {1024, "1.0K"},
        {1075, "1.0K"},
        {1076, "1.1K"},
        {10188, "9.9K"},
        {10189, "10.0K"},
        {10239, "10.0K"},
        {10240, "10K"},
        {102400, "100K"},
        {1048063, "1023K"},
        {1048064, "1024K"},
        {1048575, "1024K"},
        {1048576, "1.0M"},
        {10485759, "10.0M"},
        {10485760, "10M"},
        {1073741823, "1024M"},
        {1073741824, "1.0G"},
        {1099511627776, "1.0T"},
        {5000000000000, "4.5T"},
        {std::numeric_limits<std::uint64_t>::max(), "16E"},
    };
    for (const Case& c : cases) EXPECT_EQ(HumanSize(c.size), c.human) << c.size;
}

TEST(SnapshotFormatTest, SiSizesAsTreeSiPrintsThem) {
    // The values and texts of tree 2.1 --si, its rounding included.
    struct Case {
        std::uint64_t size;
        const char* human;
    };
    const Case cases[] = {
        {999, "999"},           {1000, "1.0k"},          {1023, "1.0k"},    {9949, "9.9k"},
        {9950, "9.9k"},         {9999, "10.0k"},         {10000, "10k"},    {99999, "100k"},
        {999999, "1000k"},      {1000000, "1.0M"},       {1048576, "1.0M"}, {9500000, "9.5M"},
        {123456789012, "123G"}, {5000000000000, "5.0T"},
    };
    for (const Case& c : cases) EXPECT_EQ(HumanSize(c.size, true), c.human) << c.size;
    std::string field;
    AppendSizeField(field, 4096, true, SizeState::known, true);
    EXPECT_EQ(field, "4.1k");
}

TEST(SnapshotFormatTest, PermissionsModesAndMarksAsTreeAndLs) {
    struct Case {
        std::uint32_t mode;
        const char* text;
        const char* octal;
        char mark;
    };
    const Case cases[] = {
        {kModeFolder | 0755, "drwxr-xr-x", "0755", '/'},
        {kModeFile | 0644, "-rw-r--r--", "0644", '\0'},
        {kModeFile | 0755, "-rwxr-xr-x", "0755", '*'},
        {kModeFile | 0100, "---x------", "0100", '*'},
        {kModeLink | 0777, "lrwxrwxrwx", "0777", '@'},
        {kModeFifo | 0644, "prw-r--r--", "0644", '|'},
        {kModeSocket | 0755, "srwxr-xr-x", "0755", '='},
        {kModeCharDevice | 0644, "crw-r--r--", "0644", '\0'},
        {kModeBlockDevice | 0644, "brw-r--r--", "0644", '\0'},
        // The set-id and sticky bits over an x, and where there is none.
        {kModeFile | 04755, "-rwsr-xr-x", "4755", '*'},
        {kModeFile | 04644, "-rwSr--r--", "4644", '\0'},
        {kModeFile | 02644, "-rw-r-Sr--", "2644", '\0'},
        {kModeFile | 02755, "-rwxr-sr-x", "2755", '*'},
        {kModeFolder | 01777, "drwxrwxrwt", "1777", '/'},
        {kModeFolder | 01776, "drwxrwxrwT", "1776", '/'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PermissionText(c.mode), c.text) << c.text;
        EXPECT_EQ(ModeOctal(c.mode), c.octal) << c.text;
        EXPECT_EQ(KindMark(c.mode, false), c.mark) << c.text;
    }
    // A status that could not be read: the walk's word only.
    EXPECT_EQ(KindMark(0, true), '/');
    EXPECT_EQ(KindMark(0, false), '\0');
}

TEST(SnapshotFormatTest, FileUrlsAsLsWritesThem) {
    // ls --hyperlink's bytes for "/tmp/h l/\u00e4%#?x" on host vm; every byte
    // that could end or change the terminal's sequence is encoded.
    EXPECT_EQ(FileUrl("vm", "/tmp/h l/\xC3\xA4%#?x", '/'), "file://vm/tmp/h%20l/%c3%a4%25%23%3fx");
    EXPECT_EQ(FileUrl("vm", "/a/\x1B]8;;x\x07\n\"'\\b", '/'),
              "file://vm/a/%1b%5d8%3b%3bx%07%0a%22%27%5cb");
    EXPECT_EQ(FileUrl("", "/", '/'), "file:///");
    // Windows: a drive letter after a slash, backslashes as slashes.
    EXPECT_EQ(FileUrl("PC", "C:\\My Files\\a.txt", '\\'), "file://PC/C:/My%20Files/a.txt");
}

TEST(SnapshotFormatTest, SizeFieldsHaveTreesWidths) {
    struct Case {
        std::uint64_t size;
        bool human;
        const char* field;
    };
    const Case cases[] = {
        {3, false, "          3"},
        {4096, false, "       4096"},
        {123456789012, false, "123456789012"},
        {3, true, "   3"},
        {3000, true, "2.9K"},
        {10239, true, "10.0K"},
        {4096, true, "4.0K"},
    };
    for (const Case& c : cases) {
        std::string out = "[";
        AppendSizeField(out, c.size, c.human);
        EXPECT_EQ(out, std::string("[") + c.field) << c.size;
    }
    // A size that could not be read is not 0, and a short sum says so.
    std::string out;
    AppendSizeField(out, 0, false, SizeState::unknown);
    EXPECT_EQ(out, "          ?");
    out.clear();
    AppendSizeField(out, 0, true, SizeState::unknown);
    EXPECT_EQ(out, "   ?");
    out.clear();
    AppendSizeField(out, 12290, false, SizeState::partial);
    EXPECT_EQ(out, "     12290+");
    out.clear();
    AppendSizeField(out, 12290, true, SizeState::partial);
    EXPECT_EQ(out, "12K+");
}

TEST(SnapshotFormatTest, IsoTimesCarryTheOffset) {
    EXPECT_EQ(IsoLocalTime(2003, 3, 5, 9, 7, 0, 3600), "2003-03-05T09:07:00+01:00");
    EXPECT_EQ(IsoLocalTime(2024, 12, 31, 23, 59, 59, 0), "2024-12-31T23:59:59+00:00");
    EXPECT_EQ(IsoLocalTime(1999, 1, 1, 0, 0, 0, -(9 * 3600 + 30 * 60)),
              "1999-01-01T00:00:00-09:30");
    EXPECT_EQ(IsoLocalTime(2020, 6, 1, 12, 0, 0, 5 * 3600 + 45 * 60), "2020-06-01T12:00:00+05:45");
}

// The process's zone is set for the test and put back afterwards.
class ZoneTest : public ::testing::Test {
  protected:
    void SetZone(const char* zone) { test::SetTimeZone(zone); }
    void TearDown() override {
        test::SetTimeZone(m_had ? std::optional<std::string>(m_old) : std::nullopt);
    }

  private:
    const char* m_env = std::getenv("TZ");
    bool m_had = m_env != nullptr;
    std::string m_old = m_had ? m_env : "";
};

TEST_F(ZoneTest, EntryTimesInLocalTimeWithOffsetOrFormat) {
    // 2003-03-05 08:07:30 UTC and 2024-07-01 12:00:00 UTC.
    const std::int64_t march = 1046851650;
    const std::int64_t july = 1719835200;
    struct Case {
        const char* zone;
        std::int64_t seconds;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC0", march, "", "2003-03-05T08:07:30+00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", march, "", "2003-03-05T09:07:30+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", july, "", "2024-07-01T14:00:00+02:00"},
        {"NST3:30NDT,M3.2.0,M11.1.0", march, "", "2003-03-05T04:37:30-03:30"},
        {"UTC0", march, "%Y", "2003"},
        {"UTC0", july, "%d.%m.%Y %H:%M", "01.07.2024 12:00"},
        {"UTC0", july, "%%", "%"},
    };
    for (const Case& c : cases) {
        SetZone(c.zone);
        EntryTimeFormatter formatter(c.format);
        EXPECT_EQ(formatter.Format(c.seconds), c.expected) << c.zone << " " << c.format;
    }
}

TEST_F(ZoneTest, TimeFormatterForgetsTheLastTimeWhenItChanges) {
    SetZone("UTC0");
    EntryTimeFormatter formatter;
    EXPECT_EQ(formatter.Format(0), "1970-01-01T00:00:00+00:00");
    EXPECT_EQ(formatter.Format(0), "1970-01-01T00:00:00+00:00");
    EXPECT_EQ(formatter.Format(86399), "1970-01-01T23:59:59+00:00");
#ifndef _WIN32  // the Windows C runtime shows no time before 1970
    EXPECT_EQ(formatter.Format(-1), "1969-12-31T23:59:59+00:00");
#endif
    // A result that is empty, or too long for any buffer, gives no text.
    EXPECT_EQ(EntryTimeFormatter("%p%p").Format(0).size(), 4u);
    EXPECT_EQ(EntryTimeFormatter(std::string(5000, 'x')).Format(0), "");
}

TEST(SnapshotFormatTest, FolderSumsAddWhatIsListedBelow) {
    // root (4096) holding d (4096, holding a.txt 3, big 3000, sub 4096),
    // e (4096) and f (2): tree --du gives d 11195 and root 19389.
    FolderSums sums;
    sums.Open(4096);
    sums.Open(4096);
    sums.Add(3);
    sums.Add(3000);
    sums.Open(4096);
    EXPECT_EQ(sums.Close().size, 4096u);
    EXPECT_EQ(sums.Close().size, 11195u);
    sums.Open(4096);
    EXPECT_EQ(sums.Close().size, 4096u);
    sums.Add(2);
    const FolderSums::Sum root = sums.Close();
    EXPECT_EQ(root.size, 19389u);
    EXPECT_TRUE(root.complete);
    EXPECT_TRUE(sums.Empty());

    // Sums stop at the largest value rather than wrap to a small one.
    sums.Open(std::numeric_limits<std::uint64_t>::max() - 1);
    sums.Add(5);
    EXPECT_EQ(sums.Close().size, std::numeric_limits<std::uint64_t>::max());
}

// A size that could not be read makes its folder's sum short, and every sum
// around it; the sums beside it stay whole. (Such sums used to come out
// short without a word.)
TEST(SnapshotFormatTest, FolderSumsTellWhenTheyAreShort) {
    FolderSums sums;
    sums.Open(4096);
    sums.Open(4096);
    sums.Add(3);
    sums.Add(0, false);
    const FolderSums::Sum inner = sums.Close();
    EXPECT_EQ(inner.size, 4099u);
    EXPECT_FALSE(inner.complete);
    sums.Open(4096);
    const FolderSums::Sum beside = sums.Close();
    EXPECT_TRUE(beside.complete);
    const FolderSums::Sum outer = sums.Close();
    EXPECT_EQ(outer.size, 12291u);
    EXPECT_FALSE(outer.complete);
    sums.Open(0, false);
    EXPECT_FALSE(sums.Close().complete);
}

}  // namespace
}  // namespace folvex
