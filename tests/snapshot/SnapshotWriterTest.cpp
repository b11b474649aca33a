/*
 * Checks the list writers (text with detail brackets, JSON, and the data block of the HTML viewer
 * page) against the output expected of them. The first tests feed a made-up Node tree through
 * test::ReportSnapshot into a writer whose sink appends to a string, with sizes and times from a
 * lookup table. Later ones run the whole job with WriteTreeList, use hooks to swap in a clock,
 * source or writer, and read the written file back. Those built only off Windows list real folders
 * and make chosen status calls fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "job/ListJob.h"
#include "platform/FileFind.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "support/FakeHome.h"
#include "writers/HtmlListWriter.h"
#include "writers/JsonListWriter.h"
#include "writers/TextDetailsWriter.h"
#include "writers/TextListWriter.h"
#ifndef _WIN32
#include <fcntl.h>

#include "support/FileFaults.h"
#endif
#include "support/SnapshotWalk.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::Node;

// The expected strings hold clock times worked out from seconds since 1970, such as 2000 as
// 00:33:20, so they match only in a zone with offset zero.
void UseUtc() { test::SetTimeZone("UTC0"); }

// Sizes and times by entry name; names not in the table are unknown.
class TableStatus final : public EntryStatusSource {
  public:
    // The transparent std::less<> lets Status look up entry.name without building a std::string
    // key. The key is the bare name, not a path, so entries of the same name in different folders
    // would share one status.
    std::map<std::string, EntryStatus, std::less<>> entries;
    // Size in bytes, time in seconds since 1970, and whether the status is known. The root is
    // asked for through RootStatus, so it needs no row in the table.
    EntryStatus root{4096, 1000, true};

    EntryStatus RootStatus(const ListRoot&) override { return root; }
    EntryStatus Status(const ListEntry& entry) override {
        const auto found = entries.find(entry.name);
        // A default EntryStatus stands for a status that could not be read. A test makes an entry
        // unknown by leaving it out of the table or erasing it.
        return found == entries.end() ? EntryStatus{} : found->second;
    }
};

// The tree of tree's own --du example: d (a.txt, big, sub), e, f.
Node DuTree() {
    return Node::Folder(
        "root", {Node::Folder("d", {Node::File("a.txt"), Node::File("big"), Node::Folder("sub")}),
                 Node::Folder("e"), Node::File("f")});
}

// With these sizes d sums to 4096 + 3 + 3000 + 4096 = 11195, and the root, with its own 4096 from
// TableStatus, to 4096 + 11195 + 4096 + 2 = 19389. The time of f, 86400, is exactly one day, so it
// shows as 2 January 1970.
TableStatus DuSizes() {
    TableStatus status;
    status.entries = {{"d", {4096, 2000, true}},   {"a.txt", {3, 3000, true}},
                      {"big", {3000, 3000, true}}, {"sub", {4096, 2000, true}},
                      {"e", {4096, 2000, true}},   {"f", {2, 86400, true}}};
    return status;
}

std::string Json(const Node& root, EntryDetailOptions options = {},
                 EntryStatusSource* status = nullptr, int levels = 0) {
    // Declared before the writer, so the string outlives the sink that refers to it. With levels 0
    // the whole tree is listed; a positive number stops the listing at that depth.
    std::string out;
    JsonListWriter writer([&out](std::string_view bytes) { out += bytes; }, options, status);
    test::ReportSnapshot(root, writer, levels);
    return out;
}

TEST(JsonListWriterTest, WorkedExampleInTreesShapeAndLayout) {
    // The report counts the root as a directory: Demo, Docs, Src and lib make 4. The comma between
    // entries ends the line of the earlier one, but the comma before the report has a line of its
    // own.
    EXPECT_EQ(Json(test::WorkedExampleTree()),
              "[\n"
              "  {\"type\":\"directory\",\"name\":\"/demo/Demo\",\"created\":\"2003-03-05T09:07:00\",\"contents\":[\n"
              "    {\"type\":\"directory\",\"name\":\"Docs\",\"contents\":[\n"
              "      {\"type\":\"file\",\"name\":\"a.txt\"}\n"
              "    ]},\n"
              "    {\"type\":\"directory\",\"name\":\"Src\",\"contents\":[\n"
              "      {\"type\":\"directory\",\"name\":\"lib\",\"contents\":[\n"
              "        {\"type\":\"file\",\"name\":\"x.h\"}\n"
              "      ]},\n"
              "      {\"type\":\"file\",\"name\":\"main.c\"}\n"
              "    ]},\n"
              "    {\"type\":\"file\",\"name\":\"readme.txt\"}\n"
              "  ]}\n"
              ",\n"
              "  {\"type\":\"report\",\"directories\":4,\"files\":4,\"created\":\"2003-03-05T09:07:00\"}\n"
              "]\n");
}

TEST(JsonListWriterTest, EmptyFoldersAndAnEmptyListingHaveNoContents) {
    // A folder without listed children closes at once and has no "contents" key, so a reader of
    // the JSON must not count on finding it in a directory.
    EXPECT_EQ(Json(Node::Folder("root")),
              "[\n"
              "  {\"type\":\"directory\",\"name\":\"/demo/root\",\"created\":\"2003-03-05T09:07:00\"}\n"
              ",\n"
              "  {\"type\":\"report\",\"directories\":1,\"files\":0,\"created\":\"2003-03-05T09:07:00\"}\n"
              "]\n");
    Node unreadable = Node::Folder("locked", {Node::File("hidden")});
    // The flag keeps the children out of the listing: "hidden" is neither shown nor counted, and
    // the folder itself looks like an empty one. It still counts as a directory, so root, empty
    // and locked make 3.
    unreadable.unreadable = true;
    EXPECT_EQ(Json(Node::Folder("root", {Node::Folder("empty"), unreadable})),
              "[\n"
              "  {\"type\":\"directory\",\"name\":\"/demo/root\",\"created\":\"2003-03-05T09:07:00\",\"contents\":[\n"
              "    {\"type\":\"directory\",\"name\":\"empty\"},\n"
              "    {\"type\":\"directory\",\"name\":\"locked\"}\n"
              "  ]}\n"
              ",\n"
              "  {\"type\":\"report\",\"directories\":3,\"files\":0,\"created\":\"2003-03-05T09:07:00\"}\n"
              "]\n");
}

TEST(JsonListWriterTest, SizesAndTimesAsAsked) {
    UseUtc();
    TableStatus status = DuSizes();
    struct Case {
        const char* name;
        EntryDetailOptions options;
        std::string expected;
    };
    // The options are positional: sizes, human-readable units, --du, times, time format. Plain
    // sizes are JSON numbers and human ones are strings: 3000 / 1024 = 2.93 gives "2.9K", while
    // 11195 / 1024 = 10.93 gives "11K", as the decimal is dropped from 10 up. The total in the
    // report stays a plain number, 19389, even with human units on.
    const Case cases[] = {
        {"bytes",
         {true, false, false, false, {}},
         "[\n"
         "  {\"type\":\"directory\",\"name\":\"/demo/root\",\"created\":\"2003-03-05T09:07:00\",\"size\":4096,\"contents\":[\n"
         "    {\"type\":\"directory\",\"name\":\"d\",\"size\":4096,\"contents\":[\n"
         "      {\"type\":\"file\",\"name\":\"a.txt\",\"size\":3},\n"
         "      {\"type\":\"file\",\"name\":\"big\",\"size\":3000},\n"
         "      {\"type\":\"directory\",\"name\":\"sub\",\"size\":4096}\n"
         "    ]},\n"
         "    {\"type\":\"directory\",\"name\":\"e\",\"size\":4096},\n"
         "    {\"type\":\"file\",\"name\":\"f\",\"size\":2}\n"
         "  ]}\n"
         ",\n"
         "  {\"type\":\"report\",\"directories\":4,\"files\":3,\"created\":\"2003-03-05T09:07:00\"}\n"
         "]\n"},
        // tree --du: a folder is its own size and all listed below it; the
        // sum comes after the contents, where it is known.
        {"du, human",
         {false, true, true, false, {}},
         "[\n"
         "  {\"type\":\"directory\",\"name\":\"/demo/root\",\"created\":\"2003-03-05T09:07:00\",\"contents\":[\n"
         "    {\"type\":\"directory\",\"name\":\"d\",\"contents\":[\n"
         "      {\"type\":\"file\",\"name\":\"a.txt\",\"size\":\"3\"},\n"
         "      {\"type\":\"file\",\"name\":\"big\",\"size\":\"2.9K\"},\n"
         "      {\"type\":\"directory\",\"name\":\"sub\",\"size\":\"4.0K\"}\n"
         "    ],\"size\":\"11K\"},\n"
         "    {\"type\":\"directory\",\"name\":\"e\",\"size\":\"4.0K\"},\n"
         "    {\"type\":\"file\",\"name\":\"f\",\"size\":\"2\"}\n"
         "  ],\"size\":\"19K\"}\n"
         ",\n"
         "  {\"type\":\"report\",\"size\":19389,\"directories\":4,\"files\":3,\"created\":\"2003-03-05T09:07:00\"}\n"
         "]\n"},
        {"times",
         {false, false, false, true, "%j %H:%M:%S"},
         "[\n"
         "  {\"type\":\"directory\",\"name\":\"/demo/root\",\"created\":\"2003-03-05T09:07:00\",\"time\":\"001 00:16:40\","
         "\"contents\":[\n"
         "    {\"type\":\"directory\",\"name\":\"d\",\"time\":\"001 00:33:20\",\"contents\":[\n"
         "      {\"type\":\"file\",\"name\":\"a.txt\",\"time\":\"001 00:50:00\"},\n"
         "      {\"type\":\"file\",\"name\":\"big\",\"time\":\"001 00:50:00\"},\n"
         "      {\"type\":\"directory\",\"name\":\"sub\",\"time\":\"001 00:33:20\"}\n"
         "    ]},\n"
         "    {\"type\":\"directory\",\"name\":\"e\",\"time\":\"001 00:33:20\"},\n"
         "    {\"type\":\"file\",\"name\":\"f\",\"time\":\"002 00:00:00\"}\n"
         "  ]}\n"
         ",\n"
         "  {\"type\":\"report\",\"directories\":4,\"files\":3,\"created\":\"2003-03-05T09:07:00\"}\n"
         "]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Json(DuTree(), c.options, &status), c.expected) << c.name;
}

TEST(JsonListWriterTest, DuSumsOnlyWhatTheLevelLimitLists) {
    TableStatus status = DuSizes();
    // --du alone is enough to make sizes appear, and without the human option they stay plain
    // numbers.
    const std::string json = Json(DuTree(), {false, false, true, false, {}}, &status, 1);
    // At level 1 the walk does not go into d, so its sum is just its own 4096, and the size
    // follows the name directly with no contents in between.
    EXPECT_NE(json.find("{\"type\":\"directory\",\"name\":\"d\",\"size\":4096}"), std::string::npos)
        << json;
    // The root, d and e at 4096 each and f with 2 make 12290. What lies in d is below the limit
    // and adds nothing.
    EXPECT_NE(json.find("{\"type\":\"report\",\"size\":12290,"), std::string::npos) << json;
}

// An entry whose status could not be read has no size and no time: null,
// not 0; a --du sum that misses it is marked partial, up to the report.
// (Its size used to be 0, its time left out, the sums short without a word.)
TEST(JsonListWriterTest, UnknownStatusGivesNull) {
    UseUtc();
    TableStatus status = DuSizes();
    // One missing file touches each sum above it (d, the root, the report) and leaves the sums
    // beside it alone, which the checks on e below show.
    status.entries.erase("big");
    std::string json = Json(DuTree(), {true, false, false, true, {}}, &status);
    // Both keys stay, with null as their value. That keeps "not known" apart from "not asked for",
    // where the key is left out.
    EXPECT_NE(json.find("{\"type\":\"file\",\"name\":\"big\",\"size\":null,\"time\":null}"),
              std::string::npos)
        << json;
    json = Json(DuTree(), {false, false, true, false, {}}, &status);
    EXPECT_NE(json.find("{\"type\":\"file\",\"name\":\"big\",\"size\":null}"), std::string::npos)
        << json;
    // The sum for d without big is 4096 + 3 + 4096 = 8195. The leading bracket shows that it comes
    // after the contents of d.
    EXPECT_NE(json.find("],\"size\":8195,\"partial\":true}"), std::string::npos) << json;
    // The brace right after 4096 shows that e, which has no unknown entry below it, is not marked
    // partial.
    EXPECT_NE(json.find("{\"type\":\"directory\",\"name\":\"e\",\"size\":4096}"), std::string::npos)
        << json;
    // 4096 + 8195 + 4096 + 2 = 16389: the sum of d goes into the total as it is, and its partial
    // mark is carried up with it.
    EXPECT_NE(json.find("{\"type\":\"report\",\"size\":16389,\"partial\":true,"), std::string::npos)
        << json;
}

// Streams: the sink gets the document in pieces while the walk goes on,
// never the whole of it at the end.
TEST(JsonListWriterTest, LargeListingsReachTheSinkInPieces) {
    Node root = Node::Folder("root");
    // Each file takes about 40 bytes of JSON, so the document comes to some 789,000 bytes, well
    // over the 600,000 asked for below.
    for (int i = 0; i < 20000; ++i) root.children.push_back(Node::File("file" + std::to_string(i)));
    std::size_t pieces = 0;
    std::size_t largest = 0;
    std::string out;
    JsonListWriter writer(
        [&](std::string_view bytes) {
            ++pieces;
            largest = std::max(largest, bytes.size());
            out += bytes;
        },
        {}, nullptr);
    test::ReportSnapshot(root, writer, 0);
    EXPECT_GT(out.size(), 600000u);
    // If no piece reaches 70 KiB, the document needs at least its size divided by 70 KiB pieces,
    // here 11. The check on the largest piece is what limits how much the writer may hold back
    // before it calls the sink.
    EXPECT_GE(pieces, out.size() / (70 * 1024));
    EXPECT_LT(largest, 70u * 1024);
    EXPECT_TRUE(out.ends_with("{\"type\":\"report\",\"directories\":1,\"files\":20000,\"created\":\"2003-03-05T09:07:00\"}\n]\n"));
}

// The data block between the viewer page's head and tail.
std::string HtmlData(const Node& root, EntryDetailOptions options = {},
                     EntryStatusSource* status = nullptr, std::string_view page = "<p>@</p>") {
    std::string out;
    HtmlListWriter writer([&out](std::string_view bytes) { out += bytes; }, options, status, page);
    test::ReportSnapshot(root, writer, 0);
    return out;
}

TEST(HtmlListWriterTest, DataBlockReplacesTheMarker) {
    const std::string page =
        std::string("<head>") + std::string(HtmlListWriter::kDataMarker) + "<tail>";
    // A file is [name] and a folder is [name, children]. The report counts 3 folders, without the
    // root, where the JSON report has 4 for the same tree. Details that were not asked for show in
    // the header as null or false.
    EXPECT_EQ(HtmlData(test::WorkedExampleTree(), {}, nullptr, page),
              "<head>{\"title\":\"Folvex1.0 beta3\",\"folder\":\"/demo/Demo\",\"root\":\"Demo\","
              "\"rule\":\"All Dirs and Files\",\"levels\":0,\"created\":\"2003-03-05 09:07\","
              "\"sizes\":null,\"du\":false,\"times\":false,"
              "\"tree\":[[\"Docs\",[[\"a.txt\"]]],[\"Src\",[[\"lib\",[[\"x.h\"]]],[\"main.c\"]]],"
              "[\"readme.txt\"]],\"report\":{\"folders\":3,\"files\":4}}<tail>");
}

TEST(HtmlListWriterTest, CompactEntriesCarryTheirDetails) {
    UseUtc();
    TableStatus status = DuSizes();
    // With a page that is nothing but the marker, the output is the data alone, with no head or
    // tail to cut off.
    const std::string page = std::string(HtmlListWriter::kDataMarker);
    const std::string data = HtmlData(DuTree(), {false, false, true, true, "%H:%M"}, &status, page);
    // The fields before "tree" describe the listing as a whole. Comparing from here on keeps the
    // check to the entries, the root's own details and the report.
    const std::size_t tree = data.find("\"tree\":");
    ASSERT_NE(tree, std::string::npos) << data;
    // Details are told apart by position: a file is [name, size, time], a folder [name, children,
    // size, time]. An empty folder keeps its empty array, so the second item still shows which of
    // the two it is. The root is no entry of the tree, so its sum and time have keys of their own.
    EXPECT_EQ(data.substr(tree),
              "\"tree\":[[\"d\",[[\"a.txt\",3,\"00:50\"],[\"big\",3000,\"00:50\"],"
              "[\"sub\",[],4096,\"00:33\"]],11195,\"00:33\"],[\"e\",[],4096,\"00:33\"],"
              "[\"f\",2,\"00:00\"]],\"rootSize\":19389,\"rootTime\":\"00:16\","
              "\"report\":{\"folders\":3,\"files\":3}}");
}

TEST(HtmlListWriterTest, NoNameCanEndTheBlockOrStartMarkup) {
    // The rule name and the folder come from the user as much as the names do.
    const Node root =
        Node::Folder("root", {Node::File("</script><script>alert(1)</script>"),
                              Node::File("<img src=x onerror=alert(2)>"), Node::File("<!--"),
                              Node::File("a\"b\\c\nd"), Node::File("bad\xFF"),
                              Node::Folder("</SCRIPT >", {Node::File("&lt;x&gt;")})});
    const std::string page = std::string("<script type=\"application/json\">") +
                             std::string(HtmlListWriter::kDataMarker) + "</script>";
    const std::string out = HtmlData(root, {}, nullptr, page);
    // Cuts off the 32 characters of the opening script tag and the 9 of the closing one. What is
    // left was put there by the writer, so the page's own tags cannot upset the search for markup
    // characters.
    const std::string data = out.substr(32, out.size() - 32 - 9);
    ASSERT_EQ(out.substr(0, 32), "<script type=\"application/json\">");
    EXPECT_EQ(data.find_first_of("<>&\n"), std::string::npos) << data;
    EXPECT_NE(data.find("\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)"), std::string::npos);
    // The byte 0xFF is not valid UTF-8, so it cannot stand in JSON text as it is. It becomes the
    // four visible characters \xFF, and JSON then doubles the backslash.
    EXPECT_NE(data.find("\"bad\\\\xFF\""), std::string::npos);
    // The name's backslash is two in the decoded string, where it is no
    // separator; on Windows it stays one.
    const std::string backslash =
        HostBackslashRule() == BackslashRule::doubled ? "\\\\\\\\" : "\\\\";
    // Four backslashes in the data decode to two and two decode to one. The quote and the line
    // break take one JSON escape each on both kinds of host.
    EXPECT_NE(data.find("\"a\\\"b" + backslash + "c\\nd\""), std::string::npos) << data;
}

TEST(HtmlListWriterTest, BuiltInViewerHoldsTheMarkerOnceInItsDataBlock) {
    const std::string_view page = SnapshotViewerPage();
    const std::size_t marker = page.find(HtmlListWriter::kDataMarker);
    ASSERT_NE(marker, std::string_view::npos);
    // The search starts one past the first hit, so it finds another copy and not the same one
    // again. There must be a single place for the data.
    EXPECT_EQ(page.find(HtmlListWriter::kDataMarker, marker + 1), std::string_view::npos);
    const std::string_view before = page.substr(0, marker);
    // The marker has to fill the script element from tag to tag. Any text beside it would end up
    // next to the data, and the element would no longer hold plain JSON.
    EXPECT_TRUE(before.ends_with("<script id=\"snapshot-data\" type=\"application/json\">"));
    EXPECT_TRUE(page.substr(marker + HtmlListWriter::kDataMarker.size()).starts_with("</script>"));
    // Self-contained: nothing is loaded from elsewhere.
    for (const char* reference : {"src=", "href=", "url(", "@import", "http:", "https:"}) {
        EXPECT_EQ(page.find(reference), std::string_view::npos) << reference;
    }
}

// Writes what the text writer is told, one line per call.
class RecordingOutput final : public ListOutput {
  public:
    std::string lines;

    void Begin(const ListRoot& root) override { lines += "begin " + std::string(root.name) + "\n"; }
    void Entry(const ListEntry& e) override {
        // The indent is two spaces per depth, with the entries of the root at depth 0. The details
        // are recorded exactly as received, so their padding and the blanks before the name are
        // tested too.
        lines += std::string(static_cast<std::size_t>(e.depth) * 2, ' ') + std::string(e.details) +
                 std::string(e.name) + (e.isFolder ? "/" : "") + (e.isLast ? " last" : "") +
                 (e.entered ? " entered" : "") + "\n";
    }
    // The depth is that of the folder being left: in DuTree "leave 1" belongs to sub and "leave 0"
    // to d or e. An empty folder that was entered is left as well.
    void LeaveFolder(int depth) override { lines += "leave " + std::to_string(depth) + "\n"; }
    void End(const WalkProgress& counts) override {
        lines +=
            "end " + std::to_string(counts.folders) + " " + std::to_string(counts.files) + "\n";
    }
};

std::string TextCalls(const Node& root, EntryDetailOptions options, EntryStatusSource* status) {
    auto text = std::make_unique<RecordingOutput>();
    // The writer takes over the output, so only a reference is kept here. It is good as long as
    // the writer lives, and the return copies the lines out before the writer goes.
    const RecordingOutput& recorded = *text;
    TextDetailsWriter writer(std::move(text), options, status);
    test::ReportSnapshot(root, writer, 0);
    return recorded.lines;
}

TEST(TextDetailsWriterTest, BracketsBeforeEachNameInTheWalksOrder) {
    UseUtc();
    TableStatus status = DuSizes();
    // Vanished while the walk ran: its size is not 0 but unknown, and its
    // --du sum is short. (Both used to show 0.)
    status.entries.erase("e");
    struct Case {
        const char* name;
        EntryDetailOptions options;
        std::string expected;
    };
    // Byte sizes are right-aligned in 11 characters and human ones in 4; the time is not padded,
    // so an unknown one is a bare "?". With --du the plus marks a sum that is short: for e nothing
    // is known and nothing lies below it, hence "0+". The 11K of d stands ahead of its entries
    // although it is made from them.
    const Case cases[] = {
        {"bytes and times",
         {true, false, false, true, {}},
         "begin root\n"
         "[       4096 1970-01-01T00:33:20+00:00]  d/ entered\n"
         "  [          3 1970-01-01T00:50:00+00:00]  a.txt\n"
         "  [       3000 1970-01-01T00:50:00+00:00]  big\n"
         "  [       4096 1970-01-01T00:33:20+00:00]  sub/ last entered\n"
         "leave 1\n"
         "leave 0\n"
         "[          ? ?]  e/ entered\n"
         "leave 0\n"
         "[          2 1970-01-02T00:00:00+00:00]  f last\n"
         "end 3 3\n"},
        // The sums come before the entries that make them up: the calls of a
        // folder are held until it is left, then passed on in order.
        {"du, human",
         {false, true, true, false, {}},
         "begin root\n"
         "[ 11K]  d/ entered\n"
         "  [   3]  a.txt\n"
         "  [2.9K]  big\n"
         "  [4.0K]  sub/ last entered\n"
         "leave 1\n"
         "leave 0\n"
         "[  0+]  e/ entered\n"
         "leave 0\n"
         "[   2]  f last\n"
         "end 3 3\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCalls(DuTree(), c.options, &status), c.expected) << c.name;
    }
}

// The whole list file with brackets, from the job as the command line runs
// it: the worked example's folder in mode 1, GB18030 and CR LF.
TEST(TextDetailsWriterTest, ListFileBytesWithSizesAndTimes) {
    UseUtc();
    test::TempDir dir;
    const Node tree = test::WorkedExampleTree();
    test::FakeFolderSource source(test::HostPath("/data/Demo"), tree);
    TableStatus status;
    // The table has folders only, since mode 1 lists no files. With %H:%M the times 0 and 59 both
    // show as 00:00 and 3600 as 01:00. The size 8192 gives "8.0K", and 10240 gives "10K" with a
    // blank before it to fill the four characters.
    status.entries = {
        {"Docs", {4096, 0, true}}, {"Src", {8192, 59, true}}, {"lib", {10240, 3600, true}}};
    ListJobHooks environment;
    environment.source = &source;
    // std::tm counts years from 1900 and months from 0, so 103 and 2 mean March 2003. The date
    // goes into the first line of the file, which could not be compared byte for byte with a
    // running clock.
    environment.now = [] {
        std::tm t{};
        t.tm_year = 103;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 7;
        return t;
    };
    environment.loadTitle = [](std::string& title) {
        title = "Folvex1.0 beta3";
        return true;
    };
    // Human units and times are on and plain sizes are off: asking for human units is enough to
    // get a size in the brackets.
    const EntryDetailOptions details{false, true, false, true, "%H:%M"};
    // The details writer owns the text writer that it wraps. The inner one draws the tree and puts
    // the brackets it is handed between the branch and the name.
    environment.makeWriter = [&](CStdioFile& file) {
        return std::make_unique<TextDetailsWriter>(
            std::make_unique<TextListWriter>(file, ListFormat{}), details, &status);
    };
    ASSERT_TRUE(
        WriteTreeList(test::HostPath("/data/Demo"), dir / "list.txt", 1, "", {}, 0, 0, environment)
            .Succeeded());
    const std::string expected =
        "This file was created on March 05, 2003, 09:07,\r\n"
        "by Folvex1.0 beta3, using the rule [Dirs only].\r\n"
        "Directory depth: all levels.\r\n"
        "\r\n"
        "Demo\r\n"
        "\xA9\xC0[4.0K 00:00]  <Docs>\r\n"
        "\xA9\xB8[8.0K 00:00]  <Src>\r\n"
        "  \t\xA9\xB8[ 10K 01:00]  <lib>\r\n";
    const std::string written = test::ReadFile(dir / "list.txt");
    // On failure the bytes are shown in hex too, as the GB18030 branch characters may not be
    // readable in the test's output.
    EXPECT_EQ(written, expected) << test::Hex(written);
}

#ifndef _WIN32
// Not on Windows: the faults go into the POSIX call table.
// The host refuses the status of one file (statx fails, as for an entry
// that vanished or a file system that will not tell): the text list shows
// "?", JSON null, and --du marks the sums that miss it, whether the statuses
// are read by the walk or on the read-ahead's threads. (The size used to be
// shown as 0 and the sums came out short without a word, exit 0.)
TEST(TextDetailsWriterTest, StatusesTheHostRefusesAreUnknownNotZero) {
    UseUtc();
    test::TempDir dir;
    test::MakeFolder(dir / "root/d");
    test::WriteFile(dir / "root/d/a", "abc");
    test::WriteFile(dir / "root/d/gone", "12345");
    test::WriteFile(dir / "root/f", "xy");
    test::FaultyFileCalls faults({.statusError = EIO, .statusFailsFor = "gone"});
    for (const unsigned threads : {1u, 4u}) {
        DiskFolderSource::Options walk;
        walk.statuses = true;
        walk.threads = threads;
        for (const bool json : {false, true}) {
            DiskFolderSource source(walk);
            HostEntryStatus status;
            // --du is on for JSON only, so the text run shows each entry's own size and the JSON
            // run the partial sums.
            const EntryDetailOptions details{true, false, json, true, "%Y"};
            ListRequest request;
            request.folders = {{dir / "root", {}}};
            // UTF-8 with both flags off gives lines that end in a plain \n, which the search for
            // "gone\n" below relies on.
            request.format = {ListCharset::utf8, false, false};
            ListJobHooks environment;
            environment.source = &source;
            // The return type is written out because the two branches return pointers to different
            // classes, from which a lambda cannot deduce one type.
            environment.makeWriter = [&](CStdioFile& file) -> std::unique_ptr<ListOutput> {
                if (json)
                    return std::make_unique<JsonListWriter>(
                        [&file](std::string_view bytes) { file.WriteString(bytes); }, details,
                        &status);
                return std::make_unique<TextDetailsWriter>(
                    std::make_unique<TextListWriter>(file, request.format), details, &status);
            };
            const std::string list = dir / "list";
            request.output = ListDestination::File(list);
            ASSERT_TRUE(WriteTreeList(request, environment).Succeeded());
            const std::string written = test::ReadFile(list);
            if (!json) {
                // The 2 at the end is the first digit of the year that %Y gives for a file written
                // just now, so the check is not tied to one year.
                EXPECT_NE(written.find("\u2502\t\u251C[          3 2"), std::string::npos)
                    << written;
                EXPECT_NE(written.find("\u2502\t\u2514[          ? ?]  gone\n"), std::string::npos)
                    << written;
                EXPECT_NE(written.find("\u2514[          2 2"), std::string::npos) << written;
            } else {
                EXPECT_NE(written.find("{\"type\":\"file\",\"name\":\"gone\",\"size\":null,"
                                       "\"time\":null}"),
                          std::string::npos)
                    << written;
                EXPECT_NE(written.find("{\"type\":\"file\",\"name\":\"a\",\"size\":3,"),
                          std::string::npos)
                    << written;
                // d and the root miss it; the report's total too.
                const std::size_t partial = written.find(",\"partial\":true");
                EXPECT_NE(partial, std::string::npos) << written;
                // Starting one past the first hit makes this find a second mark.
                EXPECT_NE(written.find(",\"partial\":true", partial + 1), std::string::npos)
                    << written;
                // The unreadable entry still counts as a file: a, gone and f make 3, and the root
                // and d make 2 directories. Only the sum is marked.
                EXPECT_NE(written.find("\"partial\":true,\"directories\":2,\"files\":3,\"created\":"),
                          std::string::npos)
                    << written;
                EXPECT_EQ(written.find("\"name\":\"f\",\"size\":2,\"partial\""), std::string::npos);
            }
        }
    }
}

// Not on Windows: the faults go into the POSIX call table.
// A status that cannot be read for an I/O error is no vanished entry: it
// still shows "?", but the job counts and names it (the front tells it and
// ends with the status for unreadable entries), on both kinds of walk. One
// that vanished is not told. (Every size showed "?" with exit 0 and no word.)
TEST(TextDetailsWriterTest, StatusesThatCannotBeReadAreNamedVanishedOnesAreNot) {
    UseUtc();
    test::TempDir dir;
    test::MakeFolder(dir / "root/d");
    for (const char* name : {"d/a", "d/broken", "f", "gone", "lost", "worn"})
        test::WriteFile(dir / "root/" + name, "abc");
    // The replacement below has to convert to a plain function pointer, which a lambda with
    // captures cannot do. A static can be used in it without a capture.
    static int (*const host)(int, const char*, int, unsigned, struct ::statx*) =
        HostFileCalls().statx;
    ListFileCalls().statx = [](int dirFd, const char* path, int flags, unsigned mask,
                               struct ::statx* status) {
        // The path is compared as a whole, so a fault takes effect when the walk passes the bare
        // entry name along with the folder's descriptor.
        const std::string_view name = path;
        for (const auto& [failing, error] : {std::pair<std::string_view, int>{"broken", EIO},
                                             {"worn", EIO},
                                             {"lost", EIO},
                                             {"gone", ENOENT}}) {
            if (name == failing) {
                // Fails the way the real call does, with errno set and -1 returned, so the callers
                // go through their ordinary error handling. ENOENT is what the host gives for an
                // entry that has vanished.
                errno = error;
                return -1;
            }
        }
        return host(dirFd, path, flags, mask, status);
    };
    for (const unsigned threads : {1u, 4u}) {
        // No source or writer hook is set in this run, so the job makes both from the request,
        // including the status source that feeds the counts checked below.
        ListRequest request;
        request.folders = {{dir / "root", {}}};
        request.format = {ListCharset::utf8, false, false};
        request.details.size = true;
        request.walk.threads = threads;
        request.output = ListDestination::File(dir / "list.txt");
        std::vector<std::pair<std::string, int>> told;
        ListJobHooks hooks;
        hooks.unreadableStatus = [&told](const std::string& path, int osError) {
            told.emplace_back(path, osError);
        };
        const ListJobResult result = WriteTreeList(request, hooks);
        ASSERT_TRUE(result.Succeeded()) << threads;
        const std::string list = test::ReadFile(dir / "list.txt");
        EXPECT_NE(list.find("[          ?]  broken\n"), std::string::npos) << list;
        EXPECT_NE(list.find("[          ?]  gone\n"), std::string::npos) << list;
        EXPECT_NE(list.find("[          3]  f\n"), std::string::npos) << list;
        const std::string root = dir / "root";
        // "gone" is missing here because its error is ENOENT. The order is that of the listing,
        // with the contents of d ahead of lost and worn, and it must be the same with four threads
        // as with one.
        const std::vector<std::pair<std::string, int>> expected = {
            {root + "/d/broken", EIO}, {root + "/lost", EIO}, {root + "/worn", EIO}};
        EXPECT_EQ(told, expected) << threads;
        EXPECT_EQ(result.unreadableStatuses, 3u);
        EXPECT_EQ(result.unreadableStatusPaths,
                  (std::vector<std::string>{root + "/d/broken", root + "/lost", root + "/worn"}));
        // Statuses that could not be read have a count of their own and do not add to
        // progress.unreadable.
        EXPECT_EQ(result.progress.unreadable, 0u);
    }
    ListFileCalls() = HostFileCalls();
}

// The same for the facts of -p, -u, -g, --inodes and --device: "?" in each
// field of the brackets, with the field's width, and null in JSON; -F marks
// what the walk knows (a folder) and nothing else.
TEST(TextDetailsWriterTest, FactsTheHostRefusesAreUnknown) {
    test::TempDir dir;
    test::MakeFolder(dir / "root/d");
    test::WriteFile(dir / "root/gone", "12345");
    test::FaultyFileCalls faults({.statusError = EIO, .statusFailsFor = "gone"});
    for (const unsigned threads : {1u, 4u}) {
        DiskFolderSource::Options walk;
        walk.statuses = true;
        walk.threads = threads;
        for (const bool json : {false, true}) {
            SCOPED_TRACE(json ? "json" : "list");
            DiskFolderSource source(walk);
            // The arguments are change times, user and group, in the order in which the last test
            // passes them from its request. Here the names of user and group are wanted and change
            // times are not.
            HostEntryStatus status(false, true, true);
            EntryDetailOptions details;
            details.inode = details.device = details.permissions = true;
            details.user = details.group = details.kindMark = true;
            ListRequest request;
            request.folders = {{dir / "root", {}}};
            request.format = {ListCharset::utf8, false, false};
            ListJobHooks environment;
            environment.source = &source;
            environment.makeWriter = [&](CStdioFile& file) -> std::unique_ptr<ListOutput> {
                if (json)
                    return std::make_unique<JsonListWriter>(
                        [&file](std::string_view bytes) { file.WriteString(bytes); }, details,
                        &status);
                return std::make_unique<TextDetailsWriter>(
                    std::make_unique<TextListWriter>(file, request.format), details, &status);
            };
            const std::string list = dir / "list";
            request.output = ListDestination::File(list);
            ASSERT_TRUE(WriteTreeList(request, environment).Succeeded());
            const std::string written = test::ReadFile(list);
            if (!json) {
                // The fields are 7 characters for the inode, 3 for the device, 10 for the
                // permissions and 8 each for user and group, one blank apart. The numbers are
                // right-aligned and the texts left-aligned, so the "?" stands at the right end of
                // the first two fields and at the left end of the others.
                EXPECT_NE(written.find("\u2514[      ?   ? ?          ?        ?       ]  gone\n"),
                          std::string::npos)
                    << written;
                EXPECT_NE(written.find(" drwx"), std::string::npos) << written;
                // The mark goes inside the angle brackets around a folder's name. The line for
                // "gone" above ends right after the name, as its kind is not guessed.
                EXPECT_NE(written.find("]  <d/>\n"), std::string::npos) << written;
            } else {
                EXPECT_NE(written.find("{\"type\":\"file\",\"name\":\"gone\",\"inode\":null,"
                                       "\"dev\":null,\"mode\":null,\"prot\":null,\"user\":null,"
                                       "\"group\":null}"),
                          std::string::npos)
                    << written;
                EXPECT_NE(written.find("\"name\":\"d\",\"inode\":"), std::string::npos) << written;
                // The mode is a string that starts with 0, not a JSON number, which may not have a
                // leading zero.
                EXPECT_NE(written.find(",\"mode\":\"0"), std::string::npos) << written;
            }
        }
    }
}

// A writer as the job makes it, with its text made ahead or with that
// hidden, so that the walk reports every entry to it; tells whether the
// walk was offered the text ahead.
class AheadOrNot final : public ListOutput {
  public:
    // The job owns this writer, so the answer is stored in a variable of the caller, which has to
    // outlive the writer.
    AheadOrNot(std::unique_ptr<ListOutput> writer, bool ahead, bool& offered)
        : m_writer(std::move(writer)), m_ahead(ahead), m_offered(offered) {}
    // Null means there is no text to make ahead, so the walk falls back to calling Entry. The
    // method is const but can still set m_offered, because a reference member refers to a bool
    // outside the object.
    const AheadLines* LinesAhead() const override {
        const AheadLines* lines = m_ahead ? m_writer->LinesAhead() : nullptr;
        m_offered = lines != nullptr;
        return lines;
    }
    // Lines made ahead arrive here, and other entries through Entry and LeaveFolder. Both ways,
    // and StatusNotRead, must be passed on, or one of the two runs would lose output or failures
    // and the comparison would mean nothing.
    void PutLines(std::string_view lines) override { m_writer->PutLines(lines); }
    void StatusNotRead(const std::string& path, int osError) override {
        m_writer->StatusNotRead(path, osError);
    }
    void Begin(const ListRoot& root) override { m_writer->Begin(root); }
    void Entry(const ListEntry& entry) override { m_writer->Entry(entry); }
    void LeaveFolder(int depth) override { m_writer->LeaveFolder(depth); }
    void End(const WalkProgress& counts) override { m_writer->End(counts); }

  private:
    std::unique_ptr<ListOutput> m_writer;
    bool m_ahead;
    bool& m_offered;
};

// Sizes, times and facts made ahead where the folders are read are what
// each writer makes of the entries the walk reports, byte for byte, at one
// thread and at several, deep down where the lines lose their prefix groups
// too; the statuses the host cannot read are told in the same order. What
// the walk keeps shapes (--du), and what a writer does not make ahead (-f,
// --metafirst), takes the entries one by one.
TEST(WritersAheadTest, DetailsMadeAheadAreWhatEachWriterWritesEntryByEntry) {
    UseUtc();
    test::TempDir dir;
    const std::string root = dir / "root";
    int at = 0;
    // The times are set last because writing the file would move its modification time. Each file
    // is 7200 seconds later than the one before, so no two files made here tie under --sort=mtime.
    // The chmod gives the exact mode whatever the umask.
    const auto file = [&root, &at](const std::string& name, std::size_t size, mode_t mode = 0644) {
        const std::string path = root + "/" + name;
        test::WriteFile(path, std::string(size, 'x'));
        ::chmod(path.c_str(), mode);
        const struct timespec times[2] = {{1700000000 + at * 7200, 0}, {1700000000 + at * 7200, 0}};
        ++at;
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    test::MakeFolder(root + "/empty");
    test::MakeFolder(root + "/d/sub");
    file("a.txt", 3);
    // Large enough for -h and --si to differ: 250000 bytes are about 244 units of 1024 but 250 of
    // 1000.
    file("big", 250000);
    file("run.sh", 40, 0755);
    // Quotes, angle brackets and the ampersand need escapes in JSON, HTML or XML, so the text made
    // ahead must escape names just as the writers do.
    file("odd \"<name>\" & 'q'", 7, 0600);
    file("worn", 5);
    file("d/worn", 6);
    file("d/sub/inner.c", 1500);
    file("d/zz", 0, 04755);
    ::symlink("a.txt", (root + "/link").c_str());
    ::mkfifo((root + "/pipe").c_str(), 0644);
    std::string deep = "deep";
    // Builds a chain of 36 folders, "deep" and then "n" inside "n", each with one file whose size
    // is its level, from 0 to 35 bytes.
    for (int level = 0; level < 36; ++level) {
        test::MakeFolder(root + "/" + deep);
        file(deep + "/f" + std::to_string(level), static_cast<std::size_t>(level));
        deep += "/n";
    }
    // The fault goes by name, so it hits both worn and d/worn, one in the root and one a level
    // down.
    test::FaultyFileCalls faults({.statusError = EIO, .statusFailsFor = "worn"});

    struct Row {
        const char* name;
        ListKind kind;
        std::function<void(ListRequest&)> options;
        // Whether the writer should offer its text ahead for these options. Without this check, a
        // writer that stopped offering it would still pass, as both runs would then go entry by
        // entry.
        bool ahead;
    };
    const auto sizesAndTimes = [](ListRequest& r) { r.details.size = r.details.time = true; };
    const Row rows[] = {
        {"-s -D", ListKind::list, sizesAndTimes, true},
        {"-p -u -g --inodes --device -F -h, ascii CR LF", ListKind::list,
         [](ListRequest& r) {
             r.details.permissions = r.details.user = r.details.group = true;
             r.details.inode = r.details.device = r.details.kindMark = r.details.human = true;
             r.format = {ListCharset::ascii, true, true};
         },
         true},
        {"--si -D -c -L 3, gb18030", ListKind::list,
         [](ListRequest& r) {
             r.details.human = r.details.si = r.details.time = true;
             r.changeTimes = true;
             r.levels = 3;
             r.format = {ListCharset::gb18030, true, true};
         },
         true},
        {"-s --sort=size --dirsfirst -r --timefmt", ListKind::list,
         [](ListRequest& r) {
             r.details.size = r.details.time = true;
             r.details.timeFormat = "%Y %b %d";
             r.walk.order = EntryOrder::size;
             r.walk.groups = EntryGroups::foldersFirst;
             r.walk.reverse = true;
         },
         true},
        {"-J", ListKind::json, [](ListRequest&) {}, true},
        {"-J -s -D", ListKind::json, sizesAndTimes, true},
        {"-J -h -p -u -g --inodes --device --sort=mtime", ListKind::json,
         [](ListRequest& r) {
             r.details.human = r.details.permissions = r.details.user = r.details.group = true;
             r.details.inode = r.details.device = true;
             r.walk.order = EntryOrder::mtime;
         },
         true},
        {"html", ListKind::html, [](ListRequest&) {}, true},
        {"html -s -D -p --inodes -L 2", ListKind::html,
         [](ListRequest& r) {
             r.details.size = r.details.time = r.details.permissions = r.details.inode = true;
             r.levels = 2;
         },
         true},
        {"-X", ListKind::xml, [](ListRequest&) {}, true},
        {"-X -s -D --sort=ctime", ListKind::xml,
         [](ListRequest& r) {
             r.details.size = r.details.time = true;
             r.walk.order = EntryOrder::ctime;
         },
         true},
        {"-s --du", ListKind::list, [](ListRequest& r) { r.details.size = r.details.du = true; },
         false},
        {"-J -s -D --du", ListKind::json,
         [](ListRequest& r) { r.details.size = r.details.time = r.details.du = true; }, false},
        {"html --du", ListKind::html, [](ListRequest& r) { r.details.du = true; }, false},
        {"-J -f -s", ListKind::json,
         [](ListRequest& r) {
             r.details.size = true;
             r.nameStyle.fullPath = true;
         },
         false},
        {"-s --metafirst", ListKind::list,
         [](ListRequest& r) {
             r.details.size = true;
             r.nameStyle.metaFirst = true;
         },
         false},
    };
    for (const Row& row : rows) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << row.name << " at " << threads << " threads");
            // Index 0 holds the run with the text made ahead and index 1 the one reported entry by
            // entry.
            std::string written[2];
            std::vector<std::pair<std::string, int>> told[2];
            bool statuses = false;
            for (const bool ahead : {true, false}) {
                ListRequest request;
                request.folders = {{root, {}}};
                request.format = {ListCharset::utf8, false, true};
                request.kind = row.kind;
                request.walk.threads = threads;
                row.options(request);
                // False for rows such as plain "-J" that ask for no details. No failed status is
                // expected to be told for those.
                statuses = request.details.Any();
                // The lists are written beside the listed folder and not in it. Otherwise the
                // second run would find the first one's file and the two could not be equal.
                const std::string list = dir / (ahead ? "ahead" : "entries");
                request.output = ListDestination::File(list);
                // Made after row.options has run, because it takes change times, user and group
                // from the request as the row left it.
                HostEntryStatus status(request.changeTimes, request.details.user,
                                       request.details.group);
                std::vector<std::pair<std::string, int>>& unread = told[ahead ? 0 : 1];
                status.unreadable = [&unread](const std::string& path, int osError) {
                    unread.emplace_back(path, osError);
                };
                bool offered = false;
                ListJobHooks hooks;
                // Both runs get the same date, 5 January 2024, as the files carry their creation
                // time and are compared byte for byte.
                hooks.now = [] {
                    std::tm t{};
                    t.tm_year = 124;
                    t.tm_mday = 5;
                    return t;
                };
                hooks.makeWriter = [&](CStdioFile& out) -> std::unique_ptr<ListOutput> {
                    return std::make_unique<AheadOrNot>(MakeListWriter(request, out, status), ahead,
                                                        offered);
                };
                ASSERT_TRUE(WriteTreeList(request, hooks).Succeeded());
                written[ahead ? 0 : 1] = test::ReadFile(list);
                // In the other run offered is false by the wrapper's own doing, so only this one
                // tells something about the writer.
                if (ahead) {
                    EXPECT_EQ(offered, row.ahead);
                }
            }
            EXPECT_EQ(written[0], written[1]);
            EXPECT_EQ(told[0], told[1]);
            std::vector<std::pair<std::string, int>> worn;
            // Both files are within reach of the rows with a level limit, as d/worn is at level 2
            // and the smallest limit is 2. The rows sort differently, so the order here is not
            // compared; that both runs tell the same order is checked above. The four-iterator
            // is_permutation also fails when the lengths differ.
            if (statuses) worn = {{root + "/d/worn", EIO}, {root + "/worn", EIO}};
            EXPECT_TRUE(
                std::is_permutation(told[0].begin(), told[0].end(), worn.begin(), worn.end()));
        }
    }
}

#endif

}  // namespace
}  // namespace folvex
