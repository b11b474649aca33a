// The status line's fit, measured one unit per character: what stays and
// what is cut at each width, on one line and on two, with Chinese names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "sheet/StatusLineFit.h"

namespace folvex {
namespace {

using Lines = std::vector<std::string>;

// One unit per character (not per byte).
int CharWidth(std::string_view text) {
    int width = 0;
    for (std::size_t at = 0; at < text.size(); ++width)
        at += std::max<std::size_t>(1, Utf8SequenceLength(text.substr(at)));
    return width;
}

// A cut never splits a character's bytes.
bool WholeCharacters(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

const std::string kStopped =
    "Stopped: /home/user/Documents/Projects/list.txt holds only what was written before the "
    "stop (7 folders, 8 files)";
const std::string kStoppedPath = "/home/user/Documents/Projects/list.txt";
const std::string kWritten =
    "List written: /data/photos/2002/list.txt (12 folders, 345 files) in GB18030 with CR LF";
const std::string kWrittenPath = "/data/photos/2002/list.txt";
const std::string kUnreadable = "2 folders could not be read: /x/locked, /x/other";
const std::string kChinese =
    "Stopped: /home/\xE7\x94\xA8\xE6\x88\xB7/\xE6\x96\x87\xE6\xA1\xA3/\xE9\xA1\xB9\xE7\x9B\xAE/"
    "\xE5\x88\x97\xE8\xA1\xA8.txt holds only what was written before the stop (1 folder, 0 files)";
const std::string kChinesePath =
    "/home/\xE7\x94\xA8\xE6\x88\xB7/\xE6\x96\x87\xE6\xA1\xA3/\xE9\xA1\xB9\xE7\x9B\xAE/"
    "\xE5\x88\x97\xE8\xA1\xA8.txt";  // /home/用户/文档/项目/列表.txt

struct FitCase {
    const char* name;
    std::string text;
    std::string path;
    int width;
    int lineCount;
    Lines lines;
    bool cut;
};

const FitCase kCases[] = {
    {"FitsWhole", kStopped, kStoppedPath, 112, 2, {kStopped}, false},
    // Guards against the path cut away whole and the sentence cut after
    // Stop: two lines, broken between words, nothing lost.
    {"TwoLinesBetweenWords",
     kStopped,
     kStoppedPath,
     60,
     2,
     {"Stopped: /home/user/Documents/Projects/list.txt holds only",
      "what was written before the stop (7 folders, 8 files)"},
     false},
    // The counts in brackets stay together on the second line.
    {"CountsStayTogether",
     "List written: /tmp/shots/Photos_List[Pictures].txt (156 folders, 288 files) in GB18030 "
     "with CR LF",
     "/tmp/shots/Photos_List[Pictures].txt",
     56,
     2,
     {"List written: /tmp/shots/Photos_List[Pictures].txt",
      "(156 folders, 288 files) in GB18030 with CR LF"},
     false},
    // One line is enough once the folder's middle goes.
    {"FolderMiddleOnOneLine",
     kWritten,
     kWrittenPath,
     80,
     2,
     {"List written: /data\xE2\x80\xA6/2002/list.txt (12 folders, 345 files) in GB18030 with CR "
      "LF"},
     true},
    {"NarrowKeepsVerbAndName",
     kStopped,
     kStoppedPath,
     40,
     2,
     {"Stopped: /home/user/\xE2\x80\xA6s/Projects/list.txt",
      "holds only what was written before the\xE2\x80\xA6"},
     true},
    {"VeryNarrowKeepsVerbAndName",
     kStopped,
     kStoppedPath,
     20,
     2,
     {"Stopped: /\xE2\x80\xA6/list.txt", "holds only what was\xE2\x80\xA6"},
     true},
    // The name alone is wider than the room: the path's middle goes, its
    // head and the name's end (the extension) stay.
    {"NameTooWide",
     "List written: /d/" + std::string(40, 'x') + "-end.txt (1 folder, 1 file)",
     "/d/" + std::string(40, 'x') + "-end.txt",
     30,
     2,
     {"List written: /d/xxxx\xE2\x80\xA6-end.txt", "(1 folder, 1 file)"},
     true},
    // A second line taken by what could not be read: the outcome gets one
    // line; the folder goes whole before the sentence's end.
    {"OneLineBesideTheUnreadable",
     kWritten + "\n" + kUnreadable,
     kWrittenPath,
     50,
     2,
     {"List written: \xE2\x80\xA6list.txt (12 folders, 345 files) i\xE2\x80\xA6", kUnreadable},
     true},
    {"UnreadableLineLosesItsEnd",
     kWritten + "\n" + kUnreadable,
     kWrittenPath,
     30,
     2,
     {"List written: \xE2\x80\xA6list.txt (12 f\xE2\x80\xA6",
      "2 folders could not be read:\xE2\x80\xA6"},
     true},
    // Three lines of text in two: the last shown says that more follows.
    {"MoreLinesThanRoom",
     "No list written: Access denied.\nfirst\nsecond",
     "",
     40,
     2,
     {"No list written: Access denied.", "first\xE2\x80\xA6"},
     true},
    {"NoPathBreaksBetweenWords",
     "No list written: The path is too long for the file system to hold.",
     "/nowhere/list.txt",
     40,
     2,
     {"No list written: The path is too long", "for the file system to hold."},
     false},
    // Characters, not bytes: a cut never splits a Chinese name's bytes.
    {"ChineseNames",
     kChinese,
     kChinesePath,
     24,
     2,
     {"Stopped: /hom\xE2\x80\xA6/\xE9\xA1\xB9\xE7\x9B\xAE/\xE5\x88\x97\xE8\xA1\xA8.txt",
      "holds only what was wri\xE2\x80\xA6"},
     true},
};

class StatusLineFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(StatusLineFitTest, KeepsVerbAndNameAndCutsTheFolderFirst) {
    const FitCase& c = GetParam();
    const StatusLineFit fit = FitStatusLine(c.text, c.path, c.width, c.lineCount, CharWidth);
    EXPECT_EQ(fit.lines, c.lines);
    EXPECT_EQ(fit.toolTip, c.text) << "the whole text is the tool tip";
    EXPECT_EQ(fit.bCut, c.cut);
    EXPECT_LE(fit.lines.size(), static_cast<std::size_t>(c.lineCount));
    for (const std::string& line : fit.lines) {
        EXPECT_LE(CharWidth(line), c.width) << line;
        EXPECT_TRUE(WholeCharacters(line)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, StatusLineFitTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StatusLineFitEdgeTest, EmptyTextAndNoRoom) {
    const StatusLineFit empty = FitStatusLine("", "/a/list.txt", 40, 2, CharWidth);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_FALSE(empty.bCut);
    // A window not laid out yet measures no room: every line is a mark.
    const StatusLineFit none = FitStatusLine(kStopped, kStoppedPath, 0, 2, CharWidth);
    ASSERT_FALSE(none.lines.empty());
    EXPECT_TRUE(none.bCut);
    EXPECT_EQ(none.toolTip, kStopped);
}

}  // namespace
}  // namespace folvex
