// The window's list encoding: the format each choice gives, and the file of
// its own beside the settings that keeps it.

#include <gtest/gtest.h>

#include "sheet/ListEncodingChoice.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Both formats keep the header, so the two choices differ only in charset and line ends.
TEST(ListEncodingChoiceTest, EachChoiceGivesItsFormat) {
    const ListFormat gb = FormatOfChoice(ListEncodingChoice::gb18030Crlf);
    EXPECT_EQ(gb.charset, ListCharset::gb18030);
    EXPECT_TRUE(gb.crlf);
    EXPECT_TRUE(gb.header);
    const ListFormat utf8 = FormatOfChoice(ListEncodingChoice::utf8Lf);
    EXPECT_EQ(utf8.charset, ListCharset::utf8);
    EXPECT_FALSE(utf8.crlf);
    EXPECT_TRUE(utf8.header);
}

TEST(ListEncodingChoiceTest, TheFileBesideTheSettingsKeepsTheChoice) {
    TempDir dir;
    // The path swaps the settings file's name for its own in the same folder. Nothing has written
    // there yet, so the first load meets a missing file.
    const std::string path = ListEncodingPathBeside(dir / "Folvex.cfg");
    EXPECT_EQ(path, dir / "ListEncoding.cfg");
    EXPECT_EQ(LoadListEncoding(path), ListEncodingChoice::gb18030Crlf) << "missing: the default";

    // The whole text is compared after each save, so a second save has to replace the first word
    // and not append to it.
    ASSERT_TRUE(SaveListEncoding(path, ListEncodingChoice::utf8Lf));
    EXPECT_EQ(ReadFile(path), "utf-8-lf\n");
    EXPECT_EQ(LoadListEncoding(path), ListEncodingChoice::utf8Lf);
    ASSERT_TRUE(SaveListEncoding(path, ListEncodingChoice::gb18030Crlf));
    EXPECT_EQ(ReadFile(path), "gb18030-crlf\n");
    EXPECT_EQ(LoadListEncoding(path), ListEncodingChoice::gb18030Crlf);

    // A line end may be CRLF or absent, but the word itself is matched by exact case. Other text,
    // an empty file included, loads as the default.
    const std::pair<const char*, ListEncodingChoice> contents[] = {
        {"utf-8-lf\r\n", ListEncodingChoice::utf8Lf},
        {"utf-8-lf", ListEncodingChoice::utf8Lf},
        {"UTF-8-LF\n", ListEncodingChoice::gb18030Crlf},
        {"", ListEncodingChoice::gb18030Crlf},
        {"\xFF\xFE garbage", ListEncodingChoice::gb18030Crlf},
    };
    for (const auto& [text, choice] : contents) {
        WriteFile(path, text);
        EXPECT_EQ(LoadListEncoding(path), choice) << text;
    }
    // Saving creates no folder: with "missing" absent it returns false.
    EXPECT_FALSE(SaveListEncoding(dir / "missing/ListEncoding.cfg", ListEncodingChoice::utf8Lf));
}

}  // namespace
}  // namespace folvex
