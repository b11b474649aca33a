#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/HostPath.h"
#include "snapshot/SnapshotDiff.h"
#include "snapshot/SnapshotReader.h"
#include "support/FakeHome.h"
#include "support/SnapshotWalk.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"
#include "writers/JsonListWriter.h"
#include "writers/TextListWriter.h"

namespace folvex {
namespace {

using test::Node;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, CloseFile>;

// A temporary stream holding `text`, read from its start.
FilePointer StreamOf(const std::string& text) {
    FilePointer file(std::tmpfile());
    EXPECT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
    return file;
}

// Sizes and times by name: each entry gets its own, from the length of its
// name, so a mix-up between entries shows.
class NameStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return {4096, 1700000000, true}; }
    EntryStatus Status(const ListEntry& entry) override {
        if (entry.name.find("vanished") != std::string_view::npos) return {};
        return {entry.name.size() * 1000 + 7,
                1700000000 + static_cast<std::int64_t>(entry.name.size()) * 3601, true};
    }
};

std::string Json(const Node& root, EntryDetailOptions options, EntryStatusSource* status) {
    std::string out;
    JsonListWriter writer([&out](std::string_view bytes) { out += bytes; }, options, status);
    test::ReportSnapshot(root, writer, 0);
    return out;
}

// Names a disk may hold that JSON has to escape: quotes, backslashes (also
// ones that look like the writer's own escapes), control characters, bytes
// that are not UTF-8, C1 and bidirectional controls, markup (without a
// slash, which no name holds).
Node HostileTree() {
    return Node::Folder(
        "root",
        {Node::File("plain.txt"), Node::File("quote\"d"), Node::File("back\\slash"),
         Node::File("looks\\x41escaped"), Node::File("two\\\\back"), Node::File("tab\tnew\nline"),
         Node::File(std::string("ctl\x01\x1f\x7f", 6)), Node::File("bad\xff\xfe bytes"),
         Node::File("c1\xc2\x85 bidi\xe2\x80\xae"), Node::File("<!--<script><b>x"),
         Node::File("\xe6\x97\xa5\xe6\x9c\xac"), Node::File("vanished"), Node::Folder("empty"),
         Node::Folder("deep", {Node::Folder("er", {Node::Folder("est", {Node::File("x")})})})});
}

// The tree read back: what the items say, in their order.
struct ReadBack {
    Node root;
    std::map<std::string, SnapshotItem> items;  // by path below the root
    std::string error;
};

ReadBack ReadTree(const std::string& json) {
    ReadBack back;
    const FilePointer file = StreamOf(json);
    SnapshotReader reader(file.get());
    SnapshotItem item;
    std::vector<Node*> open;
    std::vector<std::string> paths;
    while (reader.Next(item)) {
        switch (item.kind) {
            case SnapshotItem::Kind::root:
                back.root = Node::Folder(item.name);
                open = {&back.root};
                paths = {""};
                break;
            case SnapshotItem::Kind::folder:
            case SnapshotItem::Kind::file: {
                const bool folder = item.kind == SnapshotItem::Kind::folder;
                EXPECT_EQ(item.depth + 1, static_cast<int>(open.size())) << item.name;
                open.back()->children.push_back(folder ? Node::Folder(item.name)
                                                       : Node::File(item.name));
                const std::string path = paths.back() + item.name;
                back.items[path] = item;
                if (folder) {
                    open.push_back(&open.back()->children.back());
                    paths.push_back(path + "/");
                }
                break;
            }
            case SnapshotItem::Kind::leave:
                EXPECT_EQ(item.depth + 2, static_cast<int>(open.size()));
                open.pop_back();
                paths.pop_back();
                break;
            default:
                break;
        }
    }
    back.error = reader.Error();
    EXPECT_TRUE(open.empty());
    return back;
}

void ExpectSameTree(const Node& written, const Node& read, const std::string& path) {
    ASSERT_EQ(read.children.size(), written.children.size()) << path;
    for (std::size_t i = 0; i < written.children.size(); ++i) {
        const Node& a = written.children[i];
        const Node& b = read.children[i];
        EXPECT_EQ(b.name, a.name) << path;
        EXPECT_EQ(b.folder, a.folder) << path << a.name;
        ExpectSameTree(a, b, path + a.name + "/");
    }
}

TEST(SnapshotReaderTest, WrittenAndReadBackGivesTheSameTree) {
    test::SetTimeZone("UTC0");
    Node tree = HostileTree();
    test::SortLikeDisk(tree);
    NameStatus status;
    struct Case {
        const char* name;
        EntryDetailOptions options;
    };
    const Case cases[] = {
        {"names only", {}},
        {"bytes and times", {true, false, false, true, {}}},
        {"du sums after the contents", {false, false, true, true, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = Json(tree, c.options, &status);
        const ReadBack back = ReadTree(json);
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(back.root.name, "/demo/root");
        ExpectSameTree(tree, back.root, "");
        const SnapshotItem& plain = back.items.at("plain.txt");
        EXPECT_EQ(plain.sizeListed, c.options.Sizes());
        EXPECT_EQ(plain.timeListed, c.options.time);
        if (c.options.Sizes()) {
            EXPECT_EQ(plain.size, "9007");
            EXPECT_TRUE(plain.sizeIsNumber);
            // A status the host did not give is null, not 0.
            EXPECT_TRUE(back.items.at("vanished").sizeListed);
            EXPECT_EQ(back.items.at("vanished").size, "");
        }
        if (c.options.time) {
            EXPECT_EQ(ParseSnapshotTime(plain.time), 1700000000 + 9 * 3601);
            EXPECT_EQ(back.items.at("vanished").time, "");
        }
    }
}

TEST(SnapshotReaderTest, ADuSumComesWithTheFoldersLeave) {
    Node tree = Node::Folder("root", {Node::Folder("d", {Node::File("ab"), Node::File("abc")})});
    NameStatus status;
    const std::string json = Json(tree, {false, false, true, false, {}}, &status);
    const FilePointer file = StreamOf(json);
    SnapshotReader reader(file.get());
    SnapshotItem item;
    std::vector<std::string> seen;
    while (reader.Next(item)) {
        std::string line = std::to_string(static_cast<int>(item.kind)) + " " + item.name;
        if (item.sizeListed) line += " size " + item.size;
        seen.push_back(line);
    }
    // root, folder d, file ab, file abc, leave d with 1007 + 2007 + 3007,
    // leave root with that and its own 4096, the report with the total.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 /demo/root", "1 d", "2 ab size 2007",
                                              "2 abc size 3007", "3 d size 6021",
                                              "3 /demo/root size 10117", "4  size 10117"}));
}

TEST(SnapshotReaderTest, TheReportAndTheDriveAreRead) {
    const std::string json =
        "[{\"type\":\"directory\",\"name\":\"/mnt/disk\",\"created\":\"2024-03-05T09:07:00\","
        "\"drive\":{\"label\":\"Backup \\\\x01\",\"size\":1000204886016},\"future\":[{\"a\":1}],"
        "\"contents\":[{\"type\":\"file\",\"name\":\"a\",\"extra\":{\"x\":[1,2]}}]},\n"
        "{\"type\":\"report\",\"directories\":1,\"files\":1,\"created\":\"2024-03-05T09:07:00\"}]";
    const FilePointer file = StreamOf(json);
    SnapshotReader reader(file.get());
    SnapshotItem item;
    ASSERT_TRUE(reader.Next(item));
    EXPECT_EQ(item.kind, SnapshotItem::Kind::root);
    EXPECT_EQ(item.created, "2024-03-05T09:07:00");
    EXPECT_EQ(item.driveLabel, std::optional<std::string>("Backup \x01"));
    EXPECT_EQ(item.driveSize, std::optional<std::uint64_t>(1000204886016));
    ASSERT_TRUE(reader.Next(item));
    EXPECT_EQ(item.name, "a");  // members it does not know are skipped
    ASSERT_TRUE(reader.Next(item));
    EXPECT_EQ(item.kind, SnapshotItem::Kind::leave);
    ASSERT_TRUE(reader.Next(item));
    EXPECT_EQ(item.kind, SnapshotItem::Kind::report);
    EXPECT_EQ(item.files, 1u);
    EXPECT_EQ(item.directories, 1u);
    EXPECT_FALSE(reader.Next(item));
    EXPECT_EQ(reader.Error(), "");
}

TEST(SnapshotReaderTest, WhatIsNotASnapshotIsRefusedWithWhere) {
    const char* const cases[] = {
        "",
        "{}",
        "[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":[",
        "[{\"type\":\"file\",\"name\":\"x\"}]",
        "[{\"type\":\"directory\",\"name\":\"/"
        "x\",\"contents\":[{\"type\":\"file\",\"name\":\"\xff\"}]}]",
        "[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":[7]}]",
        "[{\"type\":\"directory\",\"name\":\"/x\",\"size\":-1}]",
        "[{\"type\":\"thing\",\"name\":\"/x\"}]",
    };
    for (const char* text : cases) {
        const FilePointer file = StreamOf(text);
        SnapshotReader reader(file.get());
        SnapshotItem item;
        while (reader.Next(item)) {
        }
        EXPECT_TRUE(reader.Error().starts_with("not a snapshot")) << text << ": " << reader.Error();
    }
}

// Strings are copied in runs up to a quote, a backslash or a control
// character, and blanks skipped in runs, within one block of the document:
// a name cut by the end of a block, or with an escape or blanks just before
// or after it, must come whole.
TEST(SnapshotReaderTest, NamesAcrossTheReadersBlocksComeWhole) {
    constexpr std::size_t kBlock = 64 * 1024;
    const std::string head = "[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":[";
    const std::string entryHead = "{\"type\":\"file\",\"name\":\"";
    struct Case {
        const char* what;
        std::string text;  // as written in the document
        std::string name;  // as read back
    };
    const std::vector<Case> cases = {
        {"plain", "abcdefghij", "abcdefghij"},
        // Where the backslash is the separator (Windows) the writer keeps
        // it single, and a doubled one reads back as two.
        {"escaped quote and backslash", "ab\\\"c\\\\\\\\d",
         kPathSeparator == '\\' ? "ab\"c\\\\d" : "ab\"c\\d"},
        {"the writer's byte escape", "a\\\\xFFb",
         "a\xff"
         "b"},
        {"UTF-8 of two, three and four bytes", "\xc3\xa4\xe6\x97\xa5\xf0\x9f\x98\x80z",
         "\xc3\xa4\xe6\x97\xa5\xf0\x9f\x98\x80z"},
        {"a unicode escape", "x\\u003Cy", "x<y"},
    };
    for (const Case& c : cases) {
        // The name starts at every offset around the end of the first block.
        for (std::size_t shift = 0; shift < c.text.size() + 2; ++shift) {
            const std::size_t before = kBlock - head.size() - entryHead.size() - shift;
            // Entries of 100 bytes, the last one of what is left.
            std::string filler;
            for (int i = 0; filler.size() < before;) {
                const std::size_t length =
                    before - filler.size() > 200 ? 100 : before - filler.size();
                const std::string number = std::to_string(100000 + i++);
                filler += "{\"type\":\"file\",\"name\":\"" + std::string(length - 26 - 6, 'f') +
                          number + "\"},";
            }
            for (const char* blanks : {"", " \n\t\r  "}) {
                const std::string json =
                    head + filler + blanks + entryHead + c.text + "\"}" + blanks + "]}]";
                const ReadBack back = ReadTree(json);
                ASSERT_EQ(back.error, "") << c.what << ", shift " << shift;
                ASSERT_EQ(back.items.count(c.name), 1u) << c.what << ", shift " << shift;
            }
        }
    }
}

// The encoding is judged a string at a time, also across the blocks: what
// is not well-formed UTF-8 is refused, in a name and in a key.
TEST(SnapshotReaderTest, TextThatIsNotUtf8IsRefused) {
    const char* const bad[] = {
        "\x80",              // a continuation byte alone
        "\xc0\x80",          // an overlong NUL
        "\xe0\x80\xaf",      // an overlong slash
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // beyond U+10FFFF
        "\xf5\x80\x80\x80",  // no such lead byte
        "\xe6\x97",          // cut short
    };
    for (const char* text : bad) {
        for (const bool key : {false, true}) {
            const std::string json =
                key ? std::string("[{\"type\":\"directory\",\"") + text + "\":1,\"name\":\"/x\"}]"
                    : std::string(
                          "[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":[{"
                          "\"type\":\"file\",\"name\":\"a") +
                          text + "b\"}]}]";
            const ReadBack back = ReadTree(json);
            EXPECT_TRUE(back.error.starts_with("not a snapshot at byte "))
                << test::Hex(text) << (key ? " in a key: " : ": ") << back.error;
            EXPECT_NE(back.error.find("not UTF-8"), std::string::npos) << back.error;
        }
    }
}

TEST(SnapshotReaderTest, ALargeSnapshotStreamsThroughAndCanBeLeftEarly) {
    Node big = Node::Folder("root");
    for (int f = 0; f < 50; ++f) {
        Node folder = Node::Folder("f" + std::to_string(1000 + f));
        for (int i = 0; i < 400; ++i)
            folder.children.push_back(Node::File("n" + std::to_string(10000 + i)));
        big.children.push_back(std::move(folder));
    }
    const std::string json = Json(big, {}, nullptr);
    {
        const FilePointer file = StreamOf(json);
        SnapshotReader reader(file.get());
        SnapshotItem item;
        std::size_t files = 0;
        while (reader.Next(item)) files += item.kind == SnapshotItem::Kind::file ? 1 : 0;
        EXPECT_EQ(files, 20000u);
    }
    // A reader given up half way stops its thread and frees what it held.
    const FilePointer file = StreamOf(json);
    SnapshotReader reader(file.get());
    SnapshotItem item;
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(reader.Next(item));
}

// Items as lines: kind, depth, name (not of a leave), size.
std::vector<std::string> ItemLines(SnapshotItems& items) {
    std::vector<std::string> lines;
    SnapshotItem item;
    while (items.Next(item)) {
        const bool leave = item.kind == SnapshotItem::Kind::leave;
        lines.push_back(std::to_string(static_cast<int>(item.kind)) + " " +
                        std::to_string(item.depth) + " " + (leave ? "" : item.name) + " " +
                        item.size);
        if (item.kind == SnapshotItem::Kind::leave && item.depth < 0) break;
    }
    return lines;
}

TEST(SortedSnapshotTest, EntriesComeInTheWalksOrderWithTheirSubtrees) {
    // A snapshot in an order of its own (as a sort option writes it).
    const Node unsorted = Node::Folder(
        "root", {Node::File("zeta"), Node::Folder("Beta", {Node::File("y"), Node::File("X")}),
                 Node::File("alpha"), Node::Folder("empty"), Node::File("B")});
    Node sorted = unsorted;
    test::SortLikeDisk(sorted);
    NameStatus status;
    const EntryDetailOptions bytes{true, false, false, false, {}};
    const FilePointer unsortedFile = StreamOf(Json(unsorted, bytes, &status));
    const FilePointer sortedFile = StreamOf(Json(sorted, bytes, &status));
    SnapshotReader unsortedReader(unsortedFile.get());
    SnapshotReader sortedReader(sortedFile.get());
    const FilePointer items(std::tmpfile());
    const FilePointer index(std::tmpfile());
    SortedSnapshot put(unsortedReader, items.get(), index.get());
    EXPECT_EQ(put.Error(), "");
    // The same items, sizes included, as a snapshot written in that order,
    // up to the root's end.
    const std::vector<std::string> want = ItemLines(sortedReader);
    EXPECT_EQ(ItemLines(put), want);
    // Letters without case: alpha, B, Beta, empty, zeta.
    EXPECT_EQ(want[1], "2 0 alpha 5007");
    EXPECT_EQ(want[2], "2 0 B 1007");
    SnapshotItem item;
    EXPECT_FALSE(put.Next(item));
}

TEST(SortedSnapshotTest, ABrokenSnapshotIsAFault) {
    const FilePointer file = StreamOf("[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":[");
    SnapshotReader reader(file.get());
    const FilePointer items(std::tmpfile());
    const FilePointer index(std::tmpfile());
    SortedSnapshot put(reader, items.get(), index.get());
    EXPECT_TRUE(put.Error().starts_with("not a snapshot")) << put.Error();
    SnapshotItem item;
    EXPECT_FALSE(put.Next(item));
}

TEST(SnapshotReaderTest, NamesLoseOnlyTheWritersEscapes) {
    const std::pair<const char*, std::string> cases[] = {
        {"plain", "plain"}, {"a\\\\b", "a\\b"}, {"\\xFF\\xfe", "\xff\xfe"},
        {"\\x4", "\\x4"},   {"\\xZZ", "\\xZZ"}, {"end\\", "end\\"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(HostNameOfSnapshotText(text, BackslashRule::doubled), name) << text;
}

TEST(SnapshotReaderTest, TimesWithTheirOffsetAreInstants) {
    EXPECT_EQ(ParseSnapshotTime("1970-01-01T00:00:00+00:00"), 0);
    EXPECT_EQ(ParseSnapshotTime("2024-03-05T09:07:00+01:00"), 1709626020);
    EXPECT_EQ(ParseSnapshotTime("2024-03-05T08:07:00+00:00"),
              ParseSnapshotTime("2024-03-05T03:07:00-05:00"));
    EXPECT_EQ(ParseSnapshotTime("1969-12-31T23:59:59+00:00"), -1);
    EXPECT_EQ(ParseSnapshotTime("2024-03-05 09:07"), std::nullopt);
    EXPECT_EQ(ParseSnapshotTime("2024-13-05T09:07:00+01:00"), std::nullopt);
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// Every field of every item, one line each, then the error: what a reader
// makes of a document.
std::vector<std::string> EverythingOf(SnapshotReader& reader) {
    std::vector<std::string> lines;
    SnapshotItem item;
    while (reader.Next(item)) {
        std::string line = std::to_string(static_cast<int>(item.kind)) + " " +
                           std::to_string(item.depth) + " [" + item.name + "]";
        line += item.sizeListed ? " size " + item.size + (item.sizeIsNumber ? " #" : " text") : "";
        line += item.partial ? " partial" : "";
        line += item.timeListed ? " time " + item.time : "";
        if (item.bytes) line += " bytes " + std::to_string(*item.bytes);
        if (item.seconds) line += " seconds " + std::to_string(*item.seconds);
        line += " " + std::to_string(item.directories) + "/" + std::to_string(item.files) + " " +
                item.created;
        if (item.driveLabel) line += " label " + *item.driveLabel;
        if (item.driveSize) line += " drive " + std::to_string(*item.driveSize);
        lines.push_back(line);
    }
    lines.push_back("error: " + reader.Error());
    return lines;
}

// What the full reader alone makes of `json`.
std::vector<std::string> FullReaderOf(const std::string& json) {
    std::size_t at = 0;
    SnapshotReader reader([&json, &at](char* into, std::size_t size) {
        const std::size_t now = std::min(size, json.size() - at);
        std::memcpy(into, json.data() + at, now);
        at += now;
        return now;
    });
    return EverythingOf(reader);
}

std::string JsonIn(const Node& tree, EntryDetailOptions options, JsonListStyle style,
                   int levels = 0) {
    NameStatus status;
    std::string out;
    JsonListWriter writer([&out](std::string_view bytes) { out += bytes; }, options, &status,
                          style);
    test::ReportSnapshot(tree, writer, levels);
    return out;
}

// Documents as the writer lays them out and in layouts of their own, each
// read in blocks of lines (many blocks, cut anywhere, on one thread and on
// several) and by the full reader alone: the items and the error must be
// the same, whether the blocks read the document or gave it to the full
// reader (a layout of its own, a fault, a document cut short); a fault is
// the same fault, said at the same byte.
TEST(SnapshotReaderTest, BlocksOfLinesReadWhatTheFullReaderReads) {
    const Node hostile = HostileTree();
    const Node plain = Node::Folder(
        "root", {Node::Folder("a", {Node::File("x"), Node::Folder("b", {Node::File("y")})}),
                 Node::Folder("empty"), Node::File("z")});
    EntryDetailOptions sizesTimes;
    sizesTimes.size = sizesTimes.time = true;
    EntryDetailOptions du;
    du.du = du.time = true;
    EntryDetailOptions human;
    human.human = true;
    EntryDetailOptions facts = sizesTimes;
    facts.permissions = facts.inode = facts.user = true;
    const std::string written = JsonIn(plain, sizesTimes, {});
    struct Case {
        const char* what;
        std::string json;
    };
    std::vector<Case> cases = {
        {"names to escape, sizes and times", JsonIn(hostile, sizesTimes, {})},
        {"--du sums after the contents", JsonIn(hostile, du, {})},
        {"human sizes", JsonIn(plain, human, {})},
        {"members this program does not read", JsonIn(plain, facts, {})},
        {"full paths, no report", JsonIn(hostile, sizesTimes, {true, false})},
        {"a level limit", JsonIn(plain, sizesTimes, {}, 2)},
        {"no details", JsonIn(plain, {}, {})},
        {"two listed folders, one of them empty",
         "[\n  {\"type\":\"directory\",\"name\":\"/a\",\"created\":\"x\",\"drive\":{\"label\":"
         "\"L\\\\x41\",\"size\":9},\"contents\":[\n    {\"type\":\"file\",\"name\":\"f\"}\n  ]},\n"
         "  {\"type\":\"directory\",\"name\":\"/b\",\"size\":null,\"time\":null}\n,\n  "
         "{\"type\":\"report\",\"directories\":2,\"files\":1}\n]\n"},
        {"all on one line",
         "[{\"type\":\"directory\",\"name\":\"/x\",\"contents\":["
         "{\"type\":\"file\",\"name\":\"f\"}]}]"},
        {"line ends of two bytes", std::regex_replace(written, std::regex("\n"), "\r\n")},
        {"an indent of tabs", std::regex_replace(written, std::regex("\n  "), "\n\t")},
        {"a surrogate pair",
         std::regex_replace(written, std::regex("\"x\""), "\"\\ud83d\\ude00\"")},
        {"a lone surrogate", std::regex_replace(written, std::regex("\"x\""), "\"\\ud83d\"")},
        {"an unknown member with an object",
         std::regex_replace(written, std::regex("\"z\""), "\"z\",\"more\":{\"a\":1}")},
        {"a negative size", std::regex_replace(written, std::regex("\"size\":0"), "\"size\":-1")},
        {"a size with a fraction",
         std::regex_replace(written, std::regex("\"size\":0"), "\"size\":1.5")},
        {"a size beyond 64 bits",
         std::regex_replace(written, std::regex("\"size\":0"), "\"size\":99999999999999999999")},
        {"a name with a slash", std::regex_replace(written, std::regex("\"x\""), "\"x/y\"")},
        {"an entry named ..", std::regex_replace(written, std::regex("\"x\""), "\"..\"")},
        {"a file at the top", std::regex_replace(written, std::regex("\"directory\",\"name\":\"/"),
                                                 "\"file\",\"name\":\"/")},
        {"a type of its own", std::regex_replace(written, std::regex("\"file\""), "\"thing\"")},
        {"contents twice",
         std::regex_replace(written, std::regex("\\],\"size\""), "],\"contents\":[],\"size\"")},
        {"something after the end", written + "[]\n"},
        {"no line end at the end", written.substr(0, written.size() - 1)},
        {"a name longer than a file system allows",
         std::regex_replace(written, std::regex("\"x\""), "\"" + std::string(5000, 'n') + "\"")},
    };
    // A document cut short anywhere.
    for (std::size_t length = 0; length < written.size(); length += 7)
        cases.push_back({"cut short", written.substr(0, length)});
    for (const Case& c : cases) {
        const std::vector<std::string> expected = FullReaderOf(c.json);
        for (const SnapshotReadOptions options :
             {SnapshotReadOptions{1, 16}, SnapshotReadOptions{3, 100}, SnapshotReadOptions{}}) {
            const FilePointer file = StreamOf(c.json);
            SnapshotReader reader(file.get(), options);
            const std::vector<std::string> read = EverythingOf(reader);
            const auto where = [&] {
                return std::string(c.what) + " (" + std::to_string(c.json.size()) + " bytes), " +
                       std::to_string(options.threads) + " threads, blocks of " +
                       std::to_string(options.blockBytes);
            };
            ASSERT_EQ(read.back(), expected.back()) << where();
            if (expected.back() == "error: ") {
                EXPECT_EQ(read, expected) << where();
            } else {
                // Before a fault each gives what it read of the items: the
                // full reader hands them over a batch at a time.
                const std::size_t common = std::min(read.size(), expected.size()) - 1;
                EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<long>(common),
                                       expected.begin()))
                    << where();
            }
        }
    }
}

// Bytes a walk is writing are read in blocks of lines alone: what the
// writer writes reads as the full reader reads it, and what it would not
// write (a document cut short, another layout) is a fault.
TEST(SnapshotReaderTest, BytesBeingWrittenAreReadInBlocksOfLinesAlone) {
    EntryDetailOptions sizesTimes;
    sizesTimes.size = sizesTimes.time = true;
    const std::string written = JsonIn(HostileTree(), sizesTimes, {});
    const auto readWritten = [](const std::string& json, SnapshotReadOptions options) {
        std::size_t at = 0;
        SnapshotReader reader(
            [&json, &at](char* into, std::size_t size) {
                const std::size_t now = std::min(size, json.size() - at);
                std::memcpy(into, json.data() + at, now);
                at += now;
                return now;
            },
            options);
        return EverythingOf(reader);
    };
    for (const SnapshotReadOptions options : {SnapshotReadOptions{1, 16}, SnapshotReadOptions{}}) {
        EXPECT_EQ(readWritten(written, options), FullReaderOf(written));
        for (const std::string& other :
             {written.substr(0, written.size() / 2), written.substr(0, written.size() - 1),
              std::regex_replace(written, std::regex("\n  "), "\n\t")}) {
            const std::vector<std::string> read = readWritten(other, options);
            EXPECT_TRUE(read.back().starts_with("error: not a snapshot")) << read.back();
        }
    }
}

}  // namespace
}  // namespace folvex
