/*
 * Runs the walk over trees in memory and over a repository built on disk, and compares the result
 * with lines spelled out by hand, with an independent rendering, or with a second run of the same
 * walk. The helpers share one order of calls: the writer's Begin, ListFolder with a context that
 * names the source, End with the counts the context gathered, then closing the file before its
 * bytes are read. The last three tests run a case once with the writer's LinesAhead visible to the
 * walk and once behind a wrapper that hides it, and require the same text and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/FileFind.h"
#include "platform/StdioFile.h"
#include "rules/Rule.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"
#include "walk/TreeWalk.h"
#include "writers/HtmlListWriter.h"
#include "writers/JsonListWriter.h"
#include "writers/NameColors.h"
#include "writers/TextListWriter.h"
#include "writers/XmlListWriter.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Hex;
using test::MakeFolder;
using test::Node;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs the walk over `root` through the text list writer into a file and
// returns the tree lines (what follows the root line "root").
std::string Walk(const Node& root, int mode, const std::vector<std::string>& extensions = {},
                 int levelMode = 0, int levels = 0, const ListFormat& format = {}) {
    TempDir dir;
    CStdioFile file(format.crlf);
    EXPECT_TRUE(file.Open(dir / "list.txt", nullptr));
    // The header is switched off on a copy, so that the file begins with the root line. That line
    // is cut off below by its length, 6 bytes with CR LF or 5 with LF alone, and the tree lines
    // are left.
    ListFormat noHeader = format;
    noHeader.header = false;
    TextListWriter writer(file, noHeader);
    ListRoot listRoot;
    listRoot.name = "root";
    writer.Begin(listRoot);
    FakeFolderSource source("/root", root);
    WalkContext context;
    context.source = &source;
    // This overload takes the rule as a number: 0 lists files and folders, 1 folders alone, 2
    // folders and the files whose extension is in the array. The number of levels counts only when
    // levelMode is 1. The path has to be the one the source was made with, since its FindFile
    // accepts no other.
    ListFolder(mode, writer, extensions.data(), static_cast<int>(extensions.size()), "/root",
               levelMode, levels, context);
    writer.End(context.progress);
    // Closed before it is read back, so that bytes the file object may still hold are in the file
    // by then.
    file.Close();
    const std::string rootLine = format.crlf ? "root\r\n" : "root\n";
    const std::string bytes = ReadFile(dir / "list.txt");
    EXPECT_TRUE(bytes.starts_with(rootLine)) << Hex(bytes);
    return bytes.substr(rootLine.size());
}

// These are macros so that they join with the literals beside them. The join also ends the hex
// escape: in LAST "a.txt" the "a" stays a letter, while in a single literal it would be read as a
// third hex digit. BAR and SPACE are both two bytes and a tab, one column for one ancestor.
#define BAR "\xA9\xA6\t"
#define SPACE "  \t"
#define BRANCH "\xA9\xC0"
#define LAST "\xA9\xB8"

TEST(TreeWalkTest, WorkedExampleInEveryMode) {
    struct Case {
        const char* name;
        int mode;
        std::vector<std::string> extensions;
        std::string expected;
    };
    // The same tree changes its glyphs with what is listed. In mode 0 readme.txt follows Src, so
    // Src is a branch and its contents stand behind BAR. In mode 1 readme.txt is not listed, so
    // Src becomes the last entry and lib stands behind SPACE. With extension h, x.h at depth 2 has
    // two SPACE columns, and Docs keeps its line though nothing in it matches.
    const Case cases[] = {
        {"all dirs and files",
         0,
         {},
         BRANCH "<Docs>\r\n" BAR LAST "a.txt\r\n" BRANCH "<Src>\r\n" BAR BRANCH
                "<lib>\r\n" BAR BAR LAST "x.h\r\n" BAR LAST "main.c\r\n" LAST "readme.txt\r\n"},
        {"dirs only", 1, {}, BRANCH "<Docs>\r\n" LAST "<Src>\r\n" SPACE LAST "<lib>\r\n"},
        {"extension h",
         2,
         {"h"},
         BRANCH "<Docs>\r\n" LAST "<Src>\r\n" SPACE LAST "<lib>\r\n" SPACE SPACE LAST "x.h\r\n"},
    };
    for (const Case& c : cases) {
        const std::string got = Walk(test::WorkedExampleTree(), c.mode, c.extensions);
        EXPECT_EQ(got, c.expected)
            << c.name << "\n got:      " << Hex(got) << "\n expected: " << Hex(c.expected);
    }
}

TEST(TreeWalkTest, EdgeCasesOfModesAndLevels) {
    // The last child, z, is a file. With folders alone listed, b has to be drawn as the last entry
    // although the enumeration still delivers z after it, so last-ness depends on the listed
    // entries and not on the enumerated ones.
    const Node folderEndsWithFile =
        Node::Folder("r", {Node::Folder("a", {Node::File("1")}),
                           Node::Folder("b", {Node::Folder("c")}), Node::File("z")});
    // The same question for the extension rule: b.c comes after a.h but is not admitted by "h", so
    // a.h must end up with the last glyph.
    const Node headerThenSource = Node::Folder("r", {Node::File("a.h"), Node::File("b.c")});
    struct Case {
        const char* name;
        Node root;
        int mode;
        std::vector<std::string> extensions;
        // With levelMode 1, levels 0 gives no lines at all and levels 1 gives the folder's own
        // entries. With levelMode 7 the limit of 1 is ignored and lib, at the second level, is
        // still listed.
        int levelMode, levels;
        std::string expected;
    };
    const Case cases[] = {
        {"levels 1 lists only the folder's own entries",
         test::WorkedExampleTree(),
         0,
         {},
         1,
         1,
         BRANCH "<Docs>\r\n" BRANCH "<Src>\r\n" LAST "readme.txt\r\n"},
        {"levels 0 lists nothing", test::WorkedExampleTree(), 0, {}, 1, 0, ""},
        {"levels 2",
         test::WorkedExampleTree(),
         1,
         {},
         1,
         2,
         BRANCH "<Docs>\r\n" LAST "<Src>\r\n" SPACE LAST "<lib>\r\n"},
        {"a level mode other than 1 lists all levels",
         test::WorkedExampleTree(),
         1,
         {},
         7,
         1,
         BRANCH "<Docs>\r\n" LAST "<Src>\r\n" SPACE LAST "<lib>\r\n"},
        {"empty folder", Node::Folder("r"), 0, {}, 0, 0, ""},
        {"empty subfolder stands alone",
         Node::Folder("r", {Node::Folder("e")}),
         1,
         {},
         0,
         0,
         LAST "<e>\r\n"},
        {"dirs only, last entry a file",
         folderEndsWithFile,
         1,
         {},
         0,
         0,
         BRANCH "<a>\r\n" LAST "<b>\r\n" SPACE LAST "<c>\r\n"},
        {"extension rule with no extensions",
         test::WorkedExampleTree(),
         2,
         {},
         0,
         0,
         BRANCH "<Docs>\r\n" LAST "<Src>\r\n" SPACE LAST "<lib>\r\n"},
        {"a.h written as branch ends as last", headerThenSource, 2, {"h"}, 0, 0, LAST "a.h\r\n"},
        {"unreadable folder keeps its line",
         Node::Folder("r", {[] {
                                Node n = Node::Folder("locked", {Node::File("secret")});
                                // The folder cannot be enumerated, so its child must not show up,
                                // yet the folder itself is listed and the walk goes on to the
                                // entry after it. The flag is set in a lambda because the Folder
                                // function takes just a name and children.
                                n.unreadable = true;
                                return n;
                            }(),
                            Node::File("after")}),
         0,
         {},
         0,
         0,
         BRANCH "<locked>\r\n" LAST "after\r\n"},
    };
    for (const Case& c : cases) {
        const std::string got = Walk(c.root, c.mode, c.extensions, c.levelMode, c.levels);
        EXPECT_EQ(got, c.expected)
            << c.name << "\n got:      " << Hex(got) << "\n expected: " << Hex(c.expected);
    }
}

TEST(TreeWalkTest, ExtensionMatching) {
    struct Case {
        const char* file;
        std::vector<std::string> extensions;
        bool listed;
    };
    // The extension is what follows the last dot, so archive.tar.gz matches "gz" and not "tar.gz".
    // A name without a dot is compared as a whole, which is why the file txt matches "txt". A name
    // that ends in a dot has the empty extension and is matched by "".
    const Case cases[] = {
        {"Photo.JPG", {"jpg"}, true},
        {"IMG_0001.JPG", {"png", "jpg"}, true},
        {"Photo.jpg", {"JPG"}, true},
        {"Photo.jpeg", {"jpg"}, false},
        {"notes.Txt", {"tXT"}, true},
        {"archive.tar.gz", {"tar.gz"}, false},
        {"archive.tar.gz", {"gz"}, true},
        {"txt", {"txt"}, true},
        {"name.", {""}, true},
        {"name.", {"name"}, false},
        {"a.c", {"h", "x", "c"}, true},
    };
    for (const Case& c : cases) {
        const std::string got = Walk(Node::Folder("r", {Node::File(c.file)}), 2, c.extensions);
        // The file is alone in its folder, so when it is listed it has the last glyph, and when it
        // is not the tree has no lines.
        EXPECT_EQ(got, c.listed ? std::string(LAST) + c.file + "\r\n" : "") << c.file;
    }
}

TEST(TreeWalkTest, ExtensionsAreComparedWithoutCase) {
    struct Case {
        const char* file;
        std::vector<std::string> extensions;
        bool admitted;
    };
    // These rows call the comparison directly, without a walk. In the row with bytes above ASCII
    // the two last bytes, 0x89 and 0xA9, differ by 0x20 just as a capital and a small letter do,
    // so a fold that set that bit in any byte would wrongly match them. The row without extensions
    // passes a count of 0 and admits nothing.
    const Case cases[] = {
        {"IMG_0001.JPG", {"jpg"}, true},
        {"a.Tar.GZ", {"gz"}, true},
        {"a.tar.gz", {"tar.gz"}, false},
        {"README", {"readme"}, true},
        {"x.", {""}, true},
        {"x.c", {}, false},
        {"x.\xC3\x89", {"\xC3\xA9"}, false},  // only ASCII letters fold
        {"x.[", {"{"}, false},                // '[' and '{' differ by 0x20 but are no letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdmittedByExtensions(c.file, c.extensions.data(),
                                       static_cast<int>(c.extensions.size())),
                  c.admitted)
            << c.file;
    }
}

// What other output formats rely on: the order of calls, `entered` exactly
// when LeaveFolder follows, depth and last-ness on every entry.
TEST(TreeWalkTest, TheOutputHearsEveryEntryOnceInWalkOrder) {
    class Recorder : public ListOutput {
      public:
        std::string log;
        void Begin(const ListRoot&) override { log += "begin\n"; }
        void Entry(const ListEntry& e) override {
            // One line for one entry: as many blanks as its depth, the name, a slash for a folder,
            // the flags that are set, and the path from the entry's find object. A wrong depth,
            // flag or path therefore shows up as a difference in the log.
            log += std::string(static_cast<std::size_t>(e.depth), ' ') + std::string(e.name) +
                   (e.isFolder ? "/" : "") + (e.isLast ? " last" : "") +
                   (e.entered ? " entered" : "") + " " + e.find.GetFilePath() + "\n";
        }
        void LeaveFolder(int depth) override { log += "leave " + std::to_string(depth) + "\n"; }
        void End(const WalkProgress& counts) override {
            log +=
                "end " + std::to_string(counts.folders) + " " + std::to_string(counts.files) + "\n";
        }
    };
    // Two entries after closed are left out for different reasons: skip by the ignore matcher and
    // w.c by its extension. So closed has to be reported as last. It also cannot be opened, so it
    // comes without "entered" and no LeaveFolder follows it, whereas the folder called empty opens
    // and is both entered and left.
    const Node tree =
        Node::Folder("r", {Node::Folder("a", {Node::File("x.h"), Node::Folder("empty")}),
                           [] {
                               Node n = Node::Folder("closed", {Node::File("y")});
                               n.unreadable = true;
                               return n;
                           }(),
                           Node::Folder("skip", {Node::File("z.h")}), Node::File("w.c")});
    // Leaving out a folder leaves out what is below it: z.h has the wanted extension but must not
    // be reported or counted.
    class SkipMatcher : public NameMatcher {
      public:
        bool Matches(std::string_view name) const override { return name == "skip"; }
    } skip;
    FakeFolderSource source(test::HostPath("/r"), tree);
    Recorder recorder;
    WalkContext context;
    context.source = &source;
    context.ignore = &skip;
    int pumps = 0;
    context.pump = [&pumps](const WalkProgress&) { ++pumps; };
    const std::string extensions[] = {"h"};
    // Begin and End are called here because ListFolder makes just the calls between them. The
    // context gathers the counts during the walk, and End is given them afterwards.
    recorder.Begin({});
    ListFolder(2, recorder, extensions, 1, test::HostPath("/r"), 0, 0, context);
    recorder.End(context.progress);
    // The expected paths go through the same conversion as the source's root, so that the
    // comparison holds with the host's separator.
    const auto path = [](const char* posixPath) { return test::HostPath(posixPath); };
    // The counts at the end are 3 folders (a, empty and closed) and 1 file (x.h). A folder that
    // could not be opened still counts, while the listed folder itself does not.
    EXPECT_EQ(recorder.log,
              "begin\n"
              "a/ entered " +
                  path("/r/a") + "\n" + " x.h " + path("/r/a/x.h") + "\n" +
                  " empty/ last entered " + path("/r/a/empty") + "\n" +
                  "leave 1\n"
                  "leave 0\n"
                  "closed/ last " +
                  path("/r/closed") + "\n" + "end 3 1\n");
    // The listed folder, a, empty and closed: one call each time the walk
    // opens a folder.
    EXPECT_EQ(pumps, 4);
}

// The glyph rules, checked on many generated trees against an independent
// rendering: "└" exactly for the last listed entry of its folder, "│" in
// column d exactly when the ancestor at depth d has a later listed sibling.
TEST(TreeWalkTest, GeneratedTreesFollowTheGlyphRules) {
    const std::vector<std::vector<std::string>> extensionSets = {
        {}, {"h"}, {"txt", "c"}, {"TXT", ""}, {"Txt"}};
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        test::TreeShape shape;
        // The settings are remainders of the seed, so they vary together without a table. Seed 7
        // gives depth 4, one entry per folder, a folder share of 0.4, the extensions txt and c,
        // and no level limit. Depth, share and extension set all follow the remainder by 5 and so
        // change in step, while the number of entries and the levels have periods of 7 and 4.
        shape.maxDepth = 2 + static_cast<int>(seed % 5);
        shape.maxEntries = 1 + static_cast<int>(seed % 7);
        shape.folderShare = 0.2 + 0.1 * (seed % 5);
        const Node root = test::GenerateTree(seed, shape);
        for (int mode = 0; mode <= 2; ++mode) {
            const auto& extensions = extensionSets[seed % extensionSets.size()];
            // Every third seed limits the levels. For the others levels is still passed, with
            // levelMode 0, and must have no effect.
            const int levelMode = seed % 3 == 0 ? 1 : 0;
            const int levels = 1 + static_cast<int>(seed % 4);
            const std::string expected =
                test::ExpectedTreeLines(root, mode, extensions, levelMode, levels);
            const std::string got = Walk(root, mode, extensions, levelMode, levels);
            // An assertion that ends the test at the first difference, since one broken glyph rule
            // could otherwise print its texts for many of the 360 walks.
            ASSERT_EQ(got, expected) << "seed " << seed << " mode " << mode;
        }
    }
}

TEST(TreeWalkTest, FoldersBeyondTheDepthTableAreListedButNotEntered) {
    // 5000 nested folders: depths 0 .. 4095 are listed, the rest are not.
    Node root = Node::Folder("r");
    // The pointer goes down one folder at a time. It stays valid because a folder's children are
    // not added to again once the address of the last one has been taken; a later push_back could
    // move them.
    Node* at = &root;
    for (int i = 0; i < 5000; ++i) {
        at->children.push_back(Node::Folder("d"));
        at = &at->children.back();
    }
    at->children.push_back(Node::File("bottom"));
    // No level limit is passed, so the depth table is what cuts the list off.
    const std::string got = Walk(root, 1);
    const auto lines = std::count(got.begin(), got.end(), '\n');
    // The chain has one folder at each depth, so the number of lines equals the number of depths
    // listed.
    EXPECT_EQ(lines, kMaxDepth);
    EXPECT_EQ(got.find("bottom"), std::string::npos);
    EXPECT_EQ(got, test::ExpectedTreeLines(root, 1, {}, 0, 0));
}

// The text writer with its lines made ahead hidden: the walk reports every
// entry to it, as it does for every other writer.
class EntryByEntry final : public ListOutput {
  public:
    // LinesAhead and PutLines are not forwarded. The walk therefore gets the base class's answer
    // to LinesAhead, which WalkWith checks to be null, and calls Entry instead. The writer is held
    // by reference and must outlive this object.
    explicit EntryByEntry(ListOutput& writer) : m_writer(writer) {}
    void Begin(const ListRoot& root) override { m_writer.Begin(root); }
    void Entry(const ListEntry& entry) override { m_writer.Entry(entry); }
    void LeaveFolder(int depth) override { m_writer.LeaveFolder(depth); }
    void End(const WalkProgress& counts) override { m_writer.End(counts); }

  private:
    ListOutput& m_writer;
};

struct Written {
    std::string bytes;
    WalkProgress progress;
    // The files and folders counted at each folder the walk enters.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counted;
};

// The walk over `root` into the text writer, its lines made ahead or not.
Written WalkWith(const Node& root, bool madeAhead, const ListFormat& format,
                 const WalkOptions& walk, std::optional<int> levels,
                 const ListNameStyle& style = {}, const ListRule& rule = AllEntriesRule{}) {
    TempDir dir;
    CStdioFile file(format.crlf);
    EXPECT_TRUE(file.Open(dir / "list.txt", nullptr));
    TextListWriter text(file, format, style);
    EntryByEntry entries(text);
    // The cast gives both branches the type ListOutput&. Without it the two unrelated classes
    // would have no common type and the expression would not compile.
    ListOutput& writer = madeAhead ? static_cast<ListOutput&>(text) : entries;
    // Checks the comparison itself: if the text writer offered no lines ahead for some format or
    // style, both runs would take the same way and their equality would show nothing.
    EXPECT_EQ(madeAhead, writer.LinesAhead() != nullptr);
    ListRoot listRoot;
    listRoot.name = "root";
    listRoot.path = "given/root";
    listRoot.fullPath = "/abs/root";
    writer.Begin(listRoot);
    FakeFolderSource source("/root", root);
    WalkContext context;
    context.source = &source;
    context.walk = walk;
    Written written;
    // Notes the running counts at each call of the pump, so that two runs can be compared on when
    // they counted and not just on their totals. The lambda refers to the local result, which
    // lives until the walk is over.
    context.pump = [&written](const WalkProgress& progress) {
        written.counted.emplace_back(progress.files, progress.folders);
    };
    ListFolder(rule, levels, writer, "/root", context);
    writer.End(context.progress);
    file.Close();
    written.bytes = ReadFile(dir / "list.txt");
    written.progress = context.progress;
    return written;
}

// Lines made ahead, in parts on several threads for a large folder and
// without their prefix groups deep down, are the lines the writer writes
// entry by entry, and count the same entries. (Lines deeper than the
// prefixed ones once held every prefix group, which made a deep walk hold
// memory in the square of its depth.)
TEST(TreeWalkTest, LinesMadeAheadAreTheLinesWrittenEntryByEntry) {
    // One large folder: folders among its files, so that the parts it is
    // made in begin and end in runs of files.
    Node large = Node::Folder("r");
    for (int i = 0; i < 70000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d", i);
        // True for i = 0, 9973 and so on up to 69811, which makes 8 folders with one file each
        // among the 70000 entries. The numbers in the names are padded with zeros, so sorting by
        // name keeps them in numeric order.
        if (i % 9973 == 0) {
            large.children.push_back(Node::Folder(name, {Node::File("inner")}));
        } else {
            large.children.push_back(Node::File(name));
        }
    }
    Node deep = Node::Folder("r");
    Node* at = &deep;
    for (int i = 0; i < 80; ++i) {
        at->children.push_back(Node::Folder("d", {Node::File("x"), Node::Folder("e")}));
        at->children.push_back(Node::File("after"));
        at = &at->children.front();
    }
    ListFormat utf8;
    utf8.charset = ListCharset::utf8;
    utf8.crlf = false;
    WalkOptions bySize;
    bySize.order = EntryOrder::name;
    bySize.reverse = true;
    WalkOptions limited;
    limited.fileLimit = 3;
    // Names that each style treats apart: quotes, a line feed, controls,
    // colours by suffix, bytes a URL encodes; in folders deep enough for
    // lines without their prefix groups.
    Node odd = Node::Folder("r");
    {
        // One set of names is reused in each folder of the chain, so the same difficult names
        // occur at many depths and thus behind prefixes of many lengths.
        std::vector<Node> names;
        for (const char* name :
             {"say \"hi\"", "two\nlines", "bell\a", "a.txt", "b c.log", "back\\slash", "%20&#"})
            names.push_back(Node::File(name));
        Node* down = &odd;
        for (int i = 0; i < 36; ++i) {
            down->children = names;
            // The folder names alternate between dir and one with quotes in it. The glob list used
            // further down contains "dir" but nothing that fits the quoted name, so matching and
            // other folders take turns on the way down.
            down->children.push_back(Node::Folder(i % 2 ? "dir \"q\"" : "dir"));
            down->children.push_back(Node::File("z.txt"));
            // The 7 names take the places 0 to 6, so the index 7 is the folder just added, with
            // z.txt behind it. Both are added before the address is taken, because adding to the
            // vector afterwards could move the folder. As z.txt follows it, the folder is not the
            // last entry.
            down = &down->children[names.size()];
        }
    }
    ListFormat asIs = utf8;
    asIs.nonPrintable = NonPrintable::asIs;
    // Copied from the format before it, so it keeps the names as they are and differs from it in
    // the line ends alone.
    ListFormat asIsCrlf = asIs;
    asIsCrlf.crlf = true;
    ListFormat questions = utf8;
    questions.nonPrintable = NonPrintable::questionMark;
    ListFormat vt100 = utf8;
    vt100.charset = ListCharset::vt100;
    ListFormat cp437 = utf8;
    cp437.charset = ListCharset::cp437;
    ListFormat terminal = utf8;
    terminal.terminal = true;
    ListNameStyle quoted;
    quoted.quote = true;
    ListNameStyle colored;
    colored.colors = std::make_shared<const NameColors>("di=01;34:fi=0:*.txt=01;31");
    ListNameStyle quotedColored = quoted;
    // Shares the colour table of the style above, which is held through a pointer to const, so no
    // style can change it for another.
    quotedColored.colors = colored.colors;
    ListNameStyle flat;
    flat.indent = false;
    ListNameStyle flatQuoted = quoted;
    flatQuoted.indent = false;
    struct Case {
        const char* name;
        const Node* root;
        ListFormat format;
        WalkOptions walk;
        // Without a value the walk has no level limit.
        std::optional<int> levels;
        ListNameStyle style{};
        ListRule rule = AllEntriesRule{};
    };
    // -P with --matchdirs: every file below a folder whose name matches.
    WalkOptions matchDirs;
    matchDirs.matchDirs = true;
    WalkOptions matchDirsLimited = matchDirs;
    matchDirsLimited.fileLimit = 8;
    // A file limit and the order of groups are set on top of the matched folders, so this row
    // checks the three options working together.
    matchDirsLimited.groups = EntryGroups::foldersFirst;
    const GlobRule matching{"glob", "*.txt|dir|d|e", false};
    const GlobRule anyCase{"glob", "*.h|*a*", true};
    // The seed is fixed, so that a failure in one of these rows can be reproduced.
    const Node generated = test::GenerateTree(7, {7, 8, 0.4, {"txt", "h", ""}});
    const Case cases[] = {
        {"large folder", &large, {}, {}, {}},
        {"large folder, utf-8 with LF", &large, utf8, {}, {}},
        {"deep chain", &deep, {}, {}, {}},
        {"deep chain, two levels", &deep, {}, {}, 2},
        {"generated, reversed by name", &generated, {}, bySize, {}},
        {"generated, file limit", &generated, utf8, limited, {}},
        {"quotes", &odd, utf8, {}, {}, quoted},
        {"colours", &odd, terminal, {}, {}, colored},
        {"quotes and colours, reversed", &odd, {}, bySize, {}, quotedColored},
        {"names as they are", &odd, asIs, {}, {}},
        {"names as they are, CR LF", &odd, asIsCrlf, {}, {}, quoted},
        {"question marks", &odd, questions, {}, {}},
        {"line drawing", &odd, vt100, {}, {}},
        {"line drawing, quotes, two levels", &odd, vt100, {}, 2, quoted},
        {"code page 437", &odd, cp437, {}, {}},
        {"no indent", &odd, utf8, {}, {}, flat},
        {"no indent, quotes, names as they are", &odd, asIsCrlf, {}, {}, flatQuoted},
        {"matched folders", &odd, utf8, matchDirs, {}, quoted, matching},
        {"matched folders, file limit", &odd, utf8, matchDirsLimited, {}, {}, matching},
        {"matched folders, deep chain", &deep, utf8, matchDirs, {}, {}, matching},
        {"generated, matched folders", &generated, {}, matchDirs, {}, {}, anyCase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two runs differ in the one flag, and each makes its own source, writer and file, so
        // nothing is carried over from the first to the second.
        const Written made = WalkWith(*c.root, true, c.format, c.walk, c.levels, c.style, c.rule);
        const Written entries =
            WalkWith(*c.root, false, c.format, c.walk, c.levels, c.style, c.rule);
        EXPECT_EQ(made.bytes, entries.bytes);
        EXPECT_EQ(made.progress.files, entries.progress.files);
        EXPECT_EQ(made.progress.folders, entries.progress.folders);
        // Equal totals would not be enough here. This compares the counts at each call of the
        // pump, in order, and so also the number of calls.
        EXPECT_EQ(made.counted, entries.counted);
    }
}

struct WrittenFromDisk {
    std::string bytes;
    WalkProgress progress;
    std::vector<std::string> skipped;  // the ignore files not read, with why
};

// The walk over the folder `path` on disk into the text writer, its lines
// made ahead or not, with the read-ahead's `threads`.
WrittenFromDisk WalkDisk(const std::string& path, bool madeAhead, const WalkOptions& walk,
                         unsigned threads) {
    // The list file has a temporary folder of its own, outside the folder being walked, so that
    // the list cannot contain itself.
    TempDir dir;
    ListFormat format;
    format.charset = ListCharset::utf8;
    format.crlf = false;
    format.header = false;
    CStdioFile file(false);
    EXPECT_TRUE(file.Open(dir / "list.txt", nullptr));
    TextListWriter text(file, format);
    EntryByEntry entries(text);
    ListOutput& writer = madeAhead ? static_cast<ListOutput&>(text) : entries;
    ListRoot listRoot;
    listRoot.name = "root";
    writer.Begin(listRoot);
    DiskFolderSource::Options options;
    options.threads = threads;
    DiskFolderSource source(options);
    WalkContext context;
    context.source = &source;
    context.walk = walk;
    WrittenFromDisk written;
    // Keeps the ignore file's path together with the reason, in the order of the calls, so that
    // the two ways of walking can be compared on both.
    context.skippedIgnoreFile = [&written](const std::string& ignoreFile, const std::string& why) {
        written.skipped.push_back(ignoreFile + ": " + why);
    };
    ListFolder(AllEntriesRule{}, std::nullopt, writer, path, context);
    writer.End(context.progress);
    file.Close();
    written.bytes = ReadFile(dir / "list.txt");
    written.progress = context.progress;
    return written;
}

// Git's rules, which go down with the lines made ahead on the read-ahead's
// threads, leave out what the walk that reads each ignore file on its own
// thread leaves out, and tell the same ignore files not read.
TEST(TreeWalkTest, GitRulesMadeAheadAreTheRulesOfTheWalkEntryByEntry) {
    TempDir dir;
    const std::string repo = dir / "repo";
    MakeFolder(repo + "/.git/info");
    WriteFile(repo + "/.git/info/exclude", "*.swp\n");
    // Above the listed folder "work", and its own; a nested one that keeps
    // what the outer ones leave out; one too large to be read.
    WriteFile(repo + "/.gitignore", "*.log\n!keep.log\nbuild/\nwork/anch\n**/side\n");
    const std::string work = repo + "/work";
    for (const char* folder : {"/build/out", "/a/side", "/a/b/c", "/docs/x/y", "/sub/deep",
                               "/sub/q", "/anch", "/big", "/ok"}) {
        MakeFolder(work + folder);
    }
    WriteFile(work + "/.gitignore", "/top-only\ndocs/**/*.bak\nsub/x*\n*.o\n!important.o\n");
    // The inner file wins over the outer ones, so sub/y.log comes back although the top leaves out
    // logs. Its other rules end at sub: README.md in work stays while the one in sub goes.
    WriteFile(work + "/sub/.gitignore", "!*.log\ndeep/\n/q-anch\n*.md\n");
    // One byte more than 1 MiB. The content is a single comment line, so the list would be the
    // same if it were read; the difference shows in the report of skipped files. The rules from
    // above still hold here, and big/b.log is left out.
    WriteFile(work + "/big/.gitignore", std::string((std::size_t{1} << 20) + 1, '#'));
    for (const char* name :
         {"/keep.log",     "/x.log",       "/top-only",       "/a/top-only",   "/build/out/o.txt",
          "/a/side/s.txt", "/a/b/c/z.bak", "/docs/x/y/z.bak", "/docs/z.bak",   "/docs/z.txt",
          "/x.o",          "/important.o", "/e.swp",          "/sub/x1",       "/sub/q/x1",
          "/sub/y.log",    "/sub/deep/f",  "/sub/q-anch",     "/sub/q/q-anch", "/sub/README.md",
          "/README.md",    "/anch/a.txt",  "/big/b.log",      "/ok/build",     "/ok/c.txt"}) {
        WriteFile(work + name, "");
    }
    WalkOptions git;
    git.gitignore = true;
    WalkOptions given = git;
    // These are texts of ignore rules rather than paths. The second one leaves out the folder a,
    // and with it a/top-only, the one file of that name which the repository's own rules keep.
    // That is why this case expects 0 of them.
    given.gitFiles = {"*.txt\n!c.txt\n", "a/\n"};
    given.order = EntryOrder::name;
    given.reverse = true;
    struct Case {
        const char* name;
        std::string path;
        WalkOptions walk;
        // How many lines end in each text.
        std::vector<std::pair<std::string, int>> lines;
    };
    const Case cases[] = {
        {"below the repository's top",
         work,
         git,
         {{"keep.log", 1},
          {"x.log", 0},
          {"y.log", 1},
          {"b.log", 0},
          {"top-only", 1},
          {"<build>", 0},
          {"build", 1},
          {"<side>", 0},
          {"z.bak", 1},
          {"z.txt", 1},
          {"x.o", 0},
          {"important.o", 1},
          {"e.swp", 0},
          {"x1", 1},
          {"<deep>", 0},
          {"q-anch", 1},
          {"README.md", 1},
          {"<anch>", 0},
          {"<.git>", 0}}},
        {"the repository's top",
         repo,
         git,
         {{"<work>", 1}, {"keep.log", 1}, {"x.log", 0}, {"<anch>", 0}, {"<.git>", 0}, {"x1", 1}}},
        {"with given files, reversed",
         work,
         given,
         {{"c.txt", 1}, {"z.txt", 0}, {"<a>", 0}, {"top-only", 0}, {"build", 1}, {"keep.log", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run entry by entry is the reference. It is first held against the counts written out
        // by hand, so that the later comparisons are not between two runs that are wrong in the
        // same way.
        const WrittenFromDisk entries = WalkDisk(c.path, false, c.walk, 1);
        for (const auto& [text, count] : c.lines) {
            int found = 0;
            for (std::size_t at = 0;
                 (at = entries.bytes.find(text + "\n", at)) != std::string::npos;
                 at += text.size()) {
                // A hit counts only if the text is the whole name. The byte before it must end a
                // line, be the tab after a column, or belong to a glyph, whose UTF-8 bytes are
                // 0x80 or more. So "x.log" would not be found in "max.log". The cast is needed
                // because char may be signed, and such a byte would then compare as negative.
                const char before = at > 0 ? entries.bytes[at - 1] : '\n';
                if (before == '\n' || before == '\t' || static_cast<unsigned char>(before) >= 0x80)
                    ++found;
            }
            EXPECT_EQ(found, count) << text << "\n" << entries.bytes;
        }
        // Ends the test if the number is wrong, because the next line reads the first element. The
        // one report expected is the one for the ignore file in big.
        ASSERT_EQ(entries.skipped.size(), 1u);
        EXPECT_NE(entries.skipped[0].find("larger than 1 MiB"), std::string::npos);
        // One thread and four must give the same list and the same reports in the same order, so
        // the result cannot depend on which folder was read first.
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            const WrittenFromDisk made = WalkDisk(c.path, true, c.walk, threads);
            EXPECT_EQ(made.bytes, entries.bytes);
            EXPECT_EQ(made.progress.files, entries.progress.files);
            EXPECT_EQ(made.progress.folders, entries.progress.folders);
            EXPECT_EQ(made.skipped, entries.skipped);
        }
    }
}

// Where two texts part, with what each holds from a little before there;
// empty when they are the same. (A large text's line-by-line difference
// would take more memory than the test has.)
std::string Parting(std::string_view a, std::string_view b) {
    if (a == b) return {};
    // Ends at the first byte that differs, or at the end of the shorter text when that one begins
    // the other: "ab" and "abc" part at byte 2.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Starts up to 40 bytes before the difference and shows up to 120. For byte 100 that is 60 to
    // 179. The start is not beyond the end of either text, so substr cannot throw, and it stops at
    // the end by itself.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ":\n" + Hex(a.substr(from, 120)) + "\n" +
           Hex(b.substr(from, 120));
}

// A writer with its text made ahead, or with that hidden so that the walk
// reports every entry to it.
class AheadOrNot final : public ListOutput {
  public:
    AheadOrNot(ListOutput& writer, bool ahead) : m_writer(writer), m_ahead(ahead) {}
    const AheadLines* LinesAhead() const override {
        // Null makes the walk report entries through Entry. Otherwise it gets the writer's own
        // answer and can hand over finished text through PutLines, which this wrapper passes on.
        // One class thus serves both runs.
        return m_ahead ? m_writer.LinesAhead() : nullptr;
    }
    void PutLines(std::string_view lines) override { m_writer.PutLines(lines); }
    void Begin(const ListRoot& root) override { m_writer.Begin(root); }
    void Entry(const ListEntry& entry) override { m_writer.Entry(entry); }
    void LeaveFolder(int depth) override { m_writer.LeaveFolder(depth); }
    void End(const WalkProgress& counts) override { m_writer.End(counts); }

  private:
    ListOutput& m_writer;
    bool m_ahead;
};

// JSON, HTML and XML made ahead are what each writes entry by entry: the
// commas between entries, a folder's "contents" only when it lists one,
// the end tags after what a folder holds, in a folder made in parts on
// several threads, down a deep chain, sorted, limited and with names that
// need escapes.
TEST(TreeWalkTest, TextOfEveryFormatMadeAheadIsItsTextEntryByEntry) {
    Node large = Node::Folder("r");
    for (int i = 0; i < 70000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d", i);
        if (i % 9973 == 0) {
            large.children.push_back(Node::Folder(name, {Node::File("inner")}));
        } else {
            large.children.push_back(Node::File(name));
        }
    }
    Node deep = Node::Folder("r");
    Node* at = &deep;
    for (int i = 0; i < 40; ++i) {
        at->children.push_back(Node::Folder("d", {Node::File("x"), Node::Folder("e")}));
        at->children.push_back(Node::File("after"));
        at = &at->children.front();
    }
    // The first folder's name has the five characters that XML gives a meaning to, and "</script>"
    // would end a script element if it stood in a page as it is. The control character and the
    // byte 0xFF, which does not occur in UTF-8, are written in octal because such an escape ends
    // after three digits, while a hex one would swallow the "c" or "b" that follows.
    const Node escaped = Node::Folder(
        "r", {Node::Folder("a\"b<c>&'d", {Node::File("\001ctl"), Node::File("bad\377byte")}),
              Node::Folder("empty"), Node::Folder("</script>", {Node::Folder("only")}),
              Node::File("back\\slash")});
    const Node generated = test::GenerateTree(11, {6, 7, 0.4, {"txt", "h", ""}});
    WalkOptions reversed;
    reversed.order = EntryOrder::name;
    reversed.reverse = true;
    WalkOptions foldersFirst;
    foldersFirst.groups = EntryGroups::foldersFirst;
    WalkOptions limited;
    limited.fileLimit = 3;
    struct Case {
        const char* name;
        const Node* root;
        WalkOptions walk;
        std::optional<int> levels;
    };
    // A folder without entries, so that what a format writes at its beginning and end is also
    // compared with nothing in between.
    const Node nothing = Node::Folder("r");
    const Case cases[] = {
        {"large folder", &large, {}, {}},
        {"deep chain", &deep, {}, {}},
        {"deep chain, three levels", &deep, {}, 3},
        {"names to escape", &escaped, {}, {}},
        {"generated, reversed by name", &generated, reversed, {}},
        {"generated, folders first", &generated, foldersFirst, {}},
        {"generated, file limit", &generated, limited, {}},
        {"generated, one level", &generated, {}, 1},
        {"nothing listed", &nothing, {}, {}},
    };
    enum class Kind { json, html, xml };
    for (const Kind kind : {Kind::json, Kind::html, Kind::xml}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << static_cast<int>(kind));
            std::string texts[2];
            WalkProgress counts[2];
            for (const bool ahead : {true, false}) {
                // Place 0 holds the run with text made ahead and place 1 the run entry by entry,
                // for the texts and the counts alike.
                std::string& text = texts[ahead ? 0 : 1];
                // The pieces are joined as they come, because the two runs may cut the same text
                // differently.
                const SnapshotSink sink = [&text](std::string_view bytes) { text += bytes; };
                std::unique_ptr<ListOutput> writer;
                switch (kind) {
                    case Kind::json:
                        writer =
                            std::make_unique<JsonListWriter>(sink, EntryDetailOptions{}, nullptr);
                        break;
                    case Kind::html:
                        writer = std::make_unique<HtmlListWriter>(
                            sink, EntryDetailOptions{}, nullptr,
                            std::string_view("<p>{\"snapshot\":\"data\"}</p>"));
                        break;
                    case Kind::xml:
                        writer =
                            std::make_unique<XmlListWriter>(sink, EntryDetailOptions{}, nullptr);
                        break;
                }
                AheadOrNot seen(*writer, ahead);
                ListRoot root;
                root.name = "r";
                root.path = "/root";
                root.fullPath = "/root";
                seen.Begin(root);
                // Shows that each of the three writers really offers text ahead. If one did not,
                // both of its runs would go entry by entry and the comparison below would hold
                // without testing anything.
                EXPECT_EQ(seen.LinesAhead() != nullptr, ahead);
                FakeFolderSource source("/root", *c.root);
                WalkContext context;
                context.source = &source;
                context.walk = c.walk;
                ListFolder(AllEntriesRule{}, c.levels, seen, "/root", context);
                seen.End(context.progress);
                counts[ahead ? 0 : 1] = context.progress;
            }
            EXPECT_EQ(Parting(texts[0], texts[1]), "");
            EXPECT_EQ(counts[0].files, counts[1].files);
            EXPECT_EQ(counts[0].folders, counts[1].folders);
        }
    }
}

}  // namespace
}  // namespace folvex
