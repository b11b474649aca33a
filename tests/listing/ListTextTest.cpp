// Host texts as list text, the charsets and line ends of the text writer,
// and the header's creation line.

#include <gtest/gtest.h>

#include <clocale>
#include <set>

#include "job/ListJob.h"
#include "platform/Encoding.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"
#include "writers/TextListWriter.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Hex;
using test::ReadFile;
using test::TempDir;

TEST(ListTextTest, NamesBecomeValidTextInEveryCharset) {
    struct Case {
        const char* name;
        std::string host;
        std::string gb18030;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", "readme.txt", "readme.txt", "readme.txt"},
        {"latin", "caf\xC3\xA9", "caf\xA8\xA6", "caf\xC3\xA9"},
        {"cjk", "\xE4\xB8\xAD", "\xD6\xD0", "\xE4\xB8\xAD"},
        {"four-byte character", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36", "\xF0\x9F\x98\x80"},
        {"latin-1 byte", "caf\xE9", "caf\\xE9", "caf\\xE9"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a\\x80\\xBFb", "a\\x80\\xBFb"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
        {"cut short before a valid one", "\xE4\xB8\xC3\xA9", "\\xE4\\xB8\xA8\xA6",
         "\\xE4\\xB8\xC3\xA9"},
        {"cut short at the end", "x\xE4\xB8", "x\\xE4\\xB8", "x\\xE4\\xB8"},
        // Control characters each get their own escape; they all used to
        // be '?'.
        {"controls",
         "a\nb\tc\x7F"
         "d\x01",
         "a\\x0Ab\\x09c\\x7Fd\\x01", "a\\x0Ab\\x09c\\x7Fd\\x01"},
        {"control and bad byte", "\x1B\xFF", "\\x1B\\xFF", "\\x1B\\xFF"},
        // A backslash is doubled, so a name of the four characters \xFF is
        // not shown as the byte FF is.
        {"a backslash is doubled", "a\\xFF", "a\\\\xFF", "a\\\\xFF"},
        {"backslashes around a bad byte", "\\\xFF\\", "\\\\\\xFF\\\\", "\\\\\\xFF\\\\"},
        {"C1 and bidirectional controls stay in a file", "\xC2\x9B\xE2\x80\xAE",
         "\x81\x30\x83\x37\x81\x36\xA7\x31", "\xC2\x9B\xE2\x80\xAE"},
    };
    // The POSIX rule for a backslash, on every host; the Windows rule is
    // below.
    for (const Case& c : cases) {
        const std::string gb18030 = ToListText(c.host, BackslashRule::doubled);
        EXPECT_EQ(gb18030, c.gb18030) << c.name << ": " << Hex(gb18030);
        std::string utf8;
        AppendUtf8ListText(utf8, c.host, TextTarget::file, BackslashRule::doubled);
        EXPECT_EQ(utf8, c.utf8) << c.name << ": " << Hex(utf8);
    }
}

// A backslash by each host's rule, in every output. On Windows it is the
// path separator and stays one, so a message names C:\data as the user
// typed it (it used to read C:\\data); only an x after it that would read
// as an escape is escaped itself.
TEST(ListTextTest, BackslashesByTheHostsRule) {
    struct Case {
        const char* name;
        BackslashRule rule;
        std::string host;
        std::string shown;  // ASCII here: the same in GB18030 and UTF-8
    };
    const Case cases[] = {
        {"posix: doubled", BackslashRule::doubled, "C:\\data\\Demo", "C:\\\\data\\\\Demo"},
        {"posix: before an x", BackslashRule::doubled, "a\\x41", "a\\\\x41"},
        {"windows: a path as it is", BackslashRule::separator, "C:\\data\\Demo", "C:\\data\\Demo"},
        {"windows: drive root", BackslashRule::separator, "C:\\", "C:\\"},
        {"windows: share", BackslashRule::separator, "\\\\server\\share", "\\\\server\\share"},
        {"windows: a name xAB after a separator", BackslashRule::separator, "C:\\xAB",
         "C:\\\\x78AB"},
        {"windows: a name x41 below a folder", BackslashRule::separator, "C:\\d\\x41\\e",
         "C:\\d\\\\x7841\\e"},
        // Not an escape: lower-case or non-hex digits, cut short, or no
        // backslash before the x.
        {"windows: xab", BackslashRule::separator, "C:\\xab", "C:\\xab"},
        {"windows: xAG", BackslashRule::separator, "C:\\xAG", "C:\\xAG"},
        {"windows: xA at the end", BackslashRule::separator, "C:\\xA", "C:\\xA"},
        {"windows: x41 inside a name", BackslashRule::separator, "C:\\ax41", "C:\\ax41"},
        {"windows: a control after a separator", BackslashRule::separator, "C:\\\x01", "C:\\\\x01"},
    };
    for (const Case& c : cases) {
        const std::string gb18030 = ToListText(c.host, c.rule);
        EXPECT_EQ(gb18030, c.shown) << c.name << ": " << Hex(gb18030);
        std::string utf8;
        AppendUtf8ListText(utf8, c.host, TextTarget::file, c.rule);
        EXPECT_EQ(utf8, c.shown) << c.name << ": " << Hex(utf8);
        EXPECT_EQ(TerminalText(c.host, c.rule), c.shown) << c.name;
    }
}

// By default every output takes the rule of the host it runs on: a path of
// the host reads in a message as the host writes it.
TEST(ListTextTest, AHostPathIsShownAsItIs) {
    for (const char* path : {"/data/Demo", "/data/Demo/", "/"}) {
        const std::string host = test::HostPath(path);
        EXPECT_EQ(TerminalText(host), host);
        EXPECT_EQ(ToListText(host), host);
    }
}

// The host text of an escaped UTF-8 text. Under the POSIX rule \\ is a
// backslash and \xHH a byte; under the Windows rule \xHH is a byte and any
// other backslash is one.
std::string Unescaped(std::string_view shown, BackslashRule rule) {
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::string host;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool escape = shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' &&
                            isHex(shown[i + 2]) && isHex(shown[i + 3]);
        if (escape) {
            host += static_cast<char>(std::stoi(std::string(shown.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else if (shown[i] != '\\' || rule == BackslashRule::separator) {
            host += shown[i];
        } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
            host += '\\';
            ++i;
        } else {
            host += '?';  // not an escape of the scheme: never equal to a name below
        }
    }
    return host;
}

// Every shown name maps back to exactly one name, under either rule for a
// backslash: on a file, and on a terminal, where C1 and bidirectional
// controls are escaped as well. (A name \xFF and the byte FF, or two names
// with different control characters, used to be shown alike.)
class ShownNameTest : public testing::TestWithParam<BackslashRule> {};

TEST_P(ShownNameTest, EveryShownNameMapsBackToItsName) {
    const BackslashRule rule = GetParam();
    const std::string names[] = {
        "\\xFF",
        "\xFF",
        "\\\\",
        "\\",
        "\\\\xFF",
        "a\x01"
        "b",
        "a\x02"
        "b",
        "a?b",
        "a\\x01b",
        "x\x1B]0;PWNED\x07",
        "\xC2\x9B",
        "\\xC2\\x9B",
        "\xE2\x80\xAE"
        "txt.exe",
        "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9",
        "caf\xC3\xA9",
        "",
        "C:\\xAB",
        "C:\\x78AB",
        "C:\\\xAB",
        "\\\\server\\x41",
        "\\x",
        "\\x4",
    };
    std::set<std::string> files;
    std::set<std::string> terminals;
    for (const std::string& name : names) {
        std::string file;
        AppendUtf8ListText(file, name, TextTarget::file, rule);
        const std::string terminal = TerminalText(name, rule);
        EXPECT_EQ(Unescaped(file, rule), name) << Hex(file);
        EXPECT_EQ(Unescaped(terminal, rule), name) << Hex(terminal);
        files.insert(file);
        terminals.insert(terminal);
        for (const char ch : terminal) {
            const auto c = static_cast<unsigned char>(ch);
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << Hex(terminal);
        }
        for (const std::string_view control :
             {"\xC2\x9B", "\xE2\x80\xAE", "\xD8\x9C", "\xE2\x80\x8E", "\xE2\x81\xA6"})
            EXPECT_EQ(terminal.find(control), std::string::npos) << Hex(terminal);
    }
    EXPECT_EQ(files.size(), std::size(names));
    EXPECT_EQ(terminals.size(), std::size(names));
    EXPECT_EQ(TerminalText("x\x1B]0;PWNED\x07", rule), "x\\x1B]0;PWNED\\x07");
    EXPECT_EQ(TerminalText("\xE2\x80\xAEgpj.exe", rule), "\\xE2\\x80\\xAEgpj.exe");
    EXPECT_EQ(TerminalText("caf\xC3\xA9 \xE2\x80\x94 ok", rule), "caf\xC3\xA9 \xE2\x80\x94 ok");
}

INSTANTIATE_TEST_SUITE_P(Rules, ShownNameTest,
                         testing::Values(BackslashRule::doubled, BackslashRule::separator),
                         [](const auto& row) {
                             return row.param == BackslashRule::doubled ? "Posix" : "Windows";
                         });

TEST(ListTextTest, Utf8SequenceLengths) {
    const std::pair<std::string, std::size_t> table[] = {
        {"a", 1},
        {"\xC2\x80", 2},
        {"\xDF\xBF", 2},
        {"\xC1\xBF", 0},
        {"\xE0\xA0\x80", 3},
        {"\xE0\x9F\xBF", 0},
        {"\xED\x9F\xBF", 3},
        {"\xED\xA0\x80", 0},
        {"\xEF\xBF\xBF", 3},
        {"\xF0\x90\x80\x80", 4},
        {"\xF0\x8F\xBF\xBF", 0},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\xF4\x90\x80\x80", 0},
        {"\xF5\x80\x80\x80", 0},
        {"\x80", 0},
        {"\xC3", 0},
        {"\xE4\xB8", 0},
        {"\xC3(", 0},
        {"", 0},
    };
    for (const auto& [text, length] : table)
        EXPECT_EQ(Utf8SequenceLength(text), length) << Hex(text);
}

// The worked example in each charset and line end: the same walk, only the
// glyph bytes and line ends differ.
TEST(ListTextTest, CharsetsAndLineEndsOfTheWorkedExample) {
    struct Case {
        const char* name;
        ListFormat format;
        std::string expected;
    };
    const Case cases[] = {
        {"gb18030 crlf",
         {ListCharset::gb18030, true, true},
         "Demo\r\n\xA9\xC0<Docs>\r\n\xA9\xA6\t\xA9\xB8"
         "a.txt\r\n\xA9\xB8<Src>\r\n"
         "  \t\xA9\xC0<lib>\r\n  \t\xA9\xA6\t\xA9\xB8x.h\r\n  \t\xA9\xB8main.c\r\n"},
        {"utf-8 lf",
         {ListCharset::utf8, false, true},
         "Demo\n\u251C<Docs>\n\u2502\t\u2514a.txt\n\u2514<Src>\n"
         "  \t\u251C<lib>\n  \t\u2502\t\u2514x.h\n  \t\u2514main.c\n"},
        {"utf-8 crlf",
         {ListCharset::utf8, true, true},
         "Demo\r\n\u251C<Docs>\r\n\u2502\t\u2514a.txt\r\n\u2514<Src>\r\n"
         "  \t\u251C<lib>\r\n  \t\u2502\t\u2514x.h\r\n  \t\u2514main.c\r\n"},
        {"ascii lf",
         {ListCharset::ascii, false, true},
         "Demo\n|-<Docs>\n| \t`-a.txt\n`-<Src>\n  \t|-<lib>\n  \t| \t`-x.h\n  \t`-main.c\n"},
        {"gb18030 lf",
         {ListCharset::gb18030, false, true},
         "Demo\n\xA9\xC0<Docs>\n\xA9\xA6\t\xA9\xB8"
         "a.txt\n\xA9\xB8<Src>\n"
         "  \t\xA9\xC0<lib>\n  \t\xA9\xA6\t\xA9\xB8x.h\n  \t\xA9\xB8main.c\n"},
    };
    // readme.txt is left out by the extension rule, so Src is the last entry.
    const std::vector<std::string> extensions = {"txt", "h", "c"};
    const test::Node tree = test::Node::Folder(
        "Demo", {test::Node::Folder("Docs", {test::Node::File("a.txt")}),
                 test::Node::Folder("Src", {test::Node::Folder("lib", {test::Node::File("x.h")}),
                                            test::Node::File("main.c")}),
                 test::Node::File("readme")});
    for (const Case& c : cases) {
        TempDir dir;
        FakeFolderSource source(test::HostPath("/d/Demo"), tree);
        ListJobHooks hooks;
        hooks.source = &source;
        ListRequest request;
        request.folders = {{test::HostPath("/d/Demo"), {}}};
        request.output = ListDestination::File(dir / "l");
        request.rule = ExtensionRule{"R", extensions};
        request.format = c.format;
        request.format.header = false;
        ASSERT_TRUE(WriteTreeList(request, hooks).Succeeded());
        const std::string got = ReadFile(dir / "l");
        EXPECT_EQ(got, c.expected)
            << c.name << "\n got:      " << Hex(got) << "\n expected: " << Hex(c.expected);
    }
}

// A 12-hour clock, a locale's month names or a missing leading zero would
// all pass a morning hour in March; these would not.
TEST(ListTextTest, CreationLineIsTheSameInEveryLocaleAndHour) {
    struct Case {
        int year, month, day, hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {2003, 0, 1, 0, 0, "This file was created on January 01, 2003, 00:00,\n"},
        {2004, 1, 29, 12, 5, "This file was created on February 29, 2004, 12:05,\n"},
        {2003, 2, 5, 9, 7, "This file was created on March 05, 2003, 09:07,\n"},
        {2010, 3, 10, 13, 0, "This file was created on April 10, 2010, 13:00,\n"},
        {1999, 4, 31, 23, 59, "This file was created on May 31, 1999, 23:59,\n"},
        {2024, 5, 15, 15, 30, "This file was created on June 15, 2024, 15:30,\n"},
        {2024, 6, 4, 18, 45, "This file was created on July 04, 2024, 18:45,\n"},
        {2025, 7, 20, 21, 9, "This file was created on August 20, 2025, 21:09,\n"},
        {2026, 8, 9, 11, 59, "This file was created on September 09, 2026, 11:59,\n"},
        {2030, 9, 31, 22, 1, "This file was created on October 31, 2030, 22:01,\n"},
        {2031, 10, 11, 14, 14, "This file was created on November 11, 2031, 14:14,\n"},
        {2032, 11, 24, 20, 2, "This file was created on December 24, 2032, 20:02,\n"},
    };
    // A locale with other month names and a 12-hour habit, when the host has one.
    const char* locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8"};
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : locales) {
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        for (const Case& c : cases) {
            std::tm t{};
            t.tm_year = c.year - 1900;
            t.tm_mon = c.month;
            t.tm_mday = c.day;
            t.tm_hour = c.hour;
            t.tm_min = c.minute;
            EXPECT_EQ(CreationLine(t), c.expected) << locale;
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace folvex
