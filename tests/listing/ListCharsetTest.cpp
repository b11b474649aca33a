/*
 * Checks how a GB18030 list is turned into UTF-8 or into ASCII tree lines. Single lines go through
 * ConvertListLine with a flag that tells tree lines from header lines. ConvertListFile gets only a
 * path and a charset, so it has to find that border in the contents itself.
 */
#include <gtest/gtest.h>

#include "listing/ListCharset.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ListCharsetTest, LinesConvertGlyphsAndNames) {
    struct Case {
        const char* name;
        std::string line;
        bool tree;
        ListCharset charset;
        std::string expected;
    };
    // The ascii charset applies to the glyphs alone: in the third case A9 A6 becomes a bar and A9
    // B8 a backquote and dash, while A8 A6 in the name becomes the UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"utf-8 glyphs", "\xA9\xA6\t  \t\xA9\xC0<Src>", true, ListCharset::utf8,
         "\u2502\t  \t\u251C<Src>"},
        {"utf-8 last glyph and name", "\xA9\xB8\xD6\xD0.txt", true, ListCharset::utf8,
         "\u2514\u4E2D.txt"},
        {"ascii glyphs, name as utf-8",
         "\xA9\xA6\t\xA9\xB8"
         "caf\xA8\xA6",
         true, ListCharset::ascii, "| \t`-caf\xC3\xA9"},
        {"ascii branch", "\xA9\xC0x", true, ListCharset::ascii, "|-x"},
        {"a name written as raw bytes stays raw",
         "\xA9\xB8"
         "bad\xFF",
         true, ListCharset::utf8, "\u2514bad\xFF"},
        {"header root line that starts like a glyph", "\xA9\xC0name", false, ListCharset::ascii,
         "\u251Cname"},
        {"gb18030 is unchanged", "\xA9\xB8x", true, ListCharset::gb18030, "\xA9\xB8x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertListLine(c.line, c.tree, c.charset), c.expected) << c.name;
    }
}

TEST(ListCharsetTest, FileConversionKeepsHeaderLinesAsHeader) {
    TempDir dir;
    const std::string path = dir / "l.txt";
    // The root name starts with the bytes of the branch glyph but, as the fifth line, still counts
    // as header and must not become |-.
    WriteFile(path,
              "This file was created on March 05, 2003, 09:07,\r\nby T, using the rule [R].\r\n"
              "Directory depth: all levels.\r\n\r\n\xA9\xC0root\r\n\xA9\xB8<d>\r\n");
    ASSERT_TRUE(ConvertListFile(path, ListCharset::ascii));
    EXPECT_EQ(ReadFile(path),
              "This file was created on March 05, 2003, 09:07,\r\nby T, using the rule [R].\r\n"
              "Directory depth: all levels.\r\n\r\n\u251Croot\r\n`-<d>\r\n");
    EXPECT_FALSE(ConvertListFile(dir / "missing", ListCharset::utf8));
}

}  // namespace
}  // namespace folvex
