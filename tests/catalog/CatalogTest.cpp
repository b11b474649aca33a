// The catalog's jobs against each storage engine, on real trees walked from
// a temporary folder: the same cases for SQLite and for the PostgreSQL
// server that the test command starts (its address in
// FOLVEX_TEST_POSTGRES).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "catalog/Catalog.h"
#include "catalog/NameGrams.h"
#include "catalog/NameKey.h"
#include "catalog/OpenCatalog.h"
#include "job/ListJob.h"
#include "listing/SnapshotFormat.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::TempDir;

constexpr std::int64_t kDay = 86400;
// 2020-06-15 12:00:00 UTC: every fixture file is dated from here.
constexpr std::int64_t kBase = 1592222400;

void SetTime(const std::string& path, std::int64_t seconds) {
    using namespace std::chrono;
    const auto when = file_clock::from_sys(sys_seconds(seconds * 1s));
    std::filesystem::last_write_time(test::FsPath(path), when);
}

void MakeFile(const std::string& path, std::size_t size, std::int64_t mtime, char fill = 'x') {
    std::filesystem::create_directories(test::FsPath(path).parent_path());
    test::WriteFile(path, std::string(size, fill));
    SetTime(path, mtime);
}

// The address of the test command's PostgreSQL server: FOLVEX_TEST_POSTGRES,
// or the "url" of the state file that tests/catalog/postgres_server.py
// wrote at FOLVEX_TEST_POSTGRES_FILE; empty when neither is set.
std::string PostgresAddress() {
    if (const char* address = std::getenv("FOLVEX_TEST_POSTGRES")) return address;
    const char* file = std::getenv("FOLVEX_TEST_POSTGRES_FILE");
    if (file == nullptr || !std::filesystem::exists(file)) return {};
    const std::string state = test::ReadFile(file);
    const std::string key = "\"url\": \"";
    const auto start = state.find(key);
    if (start == std::string::npos) return {};
    const auto end = state.find('"', start + key.size());
    return state.substr(start + key.size(), end - start - key.size());
}

// The catalog of one engine, made empty for each test.
class Engine {
  public:
    explicit Engine(const std::string& kind) : m_kind(kind) {}
    bool Available() const { return m_kind == "sqlite" || !PostgresAddress().empty(); }
    std::string Db() const {
        if (m_kind == "sqlite") return m_dir / "catalog.db";
        return PostgresAddress();
    }
    std::unique_ptr<CatalogStore> Open(OpenMode mode = OpenMode::change) const {
        return OpenCatalog(Db(), mode);
    }
    // Every drive of a shared server's catalog forgotten.
    void Empty() const {
        if (m_kind == "sqlite") return;
        auto store = Open();
        for (const DriveRecord& drive : store->Drives()) RemoveDrive(*store, drive);
    }

  private:
    std::string m_kind;
    TempDir m_dir;
};

class CatalogTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!m_engine.Available())
            GTEST_SKIP() << "no PostgreSQL server (FOLVEX_TEST_POSTGRES[_FILE])";
        m_engine.Empty();
        m_store = m_engine.Open();
    }

    DriveRecord Add(const std::string& folder, const std::string& label) {
        const CatalogResult result = AddFolder(*m_store, folder, label, CatalogWalk{});
        EXPECT_TRUE(result.ok) << result.path << ": " << result.message;
        return result.drive;
    }

    // The list folvex-list writes of `folder`, without its dated first line.
    std::string Listing(const std::string& folder, ListKind kind = ListKind::list) {
        const std::string path = m_tmp / "listing.out";
        ListRequest request;
        request.folders = {{folder, folder}};
        request.output = ListDestination::File(path);
        request.kind = kind;
        const ListJobResult result = WriteTreeList(request);
        EXPECT_TRUE(result.Succeeded());
        return test::AfterFirstLine(test::ReadFile(path));
    }

    std::string Exported(const DriveRecord& drive) {
        const std::string path = m_tmp / "export.out";
        ListRequest request;
        request.output = ListDestination::File(path);
        const CatalogResult result = ExportDrive(*m_store, drive, request);
        EXPECT_TRUE(result.ok) << result.message;
        return test::AfterFirstLine(test::ReadFile(path));
    }

    std::set<std::string> Search(CatalogSearch search) {
        std::set<std::string> paths;
        const CatalogResult result = SearchCatalog(*m_store, search, [&](const CatalogHit& hit) {
            EXPECT_TRUE(paths.insert(hit.drive->label + ":" + hit.path).second) << hit.path;
        });
        EXPECT_TRUE(result.ok) << result.message;
        return paths;
    }

    Engine m_engine{GetParam()};
    TempDir m_tmp;
    std::unique_ptr<CatalogStore> m_store;
};

// Names that SQL text, LIKE patterns, FTS5 query syntax or an escape scheme
// would misread, and bytes that are not UTF-8.
const std::vector<std::string> kHostileNames = {
    "it's",        "say \"hi\"",  "100%",
    "a_b",         "back\\slash", "\\xff",
    "bad\xff\xfe", "\xc3(",       "x'; DROP TABLE entry; --",
    "NEAR(a b)",   "* OR x",      "tab\there",
    "全家福.jpg",  "照片",
};

// Names, escapes and bytes come back from the catalog as they were: the
// export equals the listing of the tree, and a search for each whole name
// finds exactly that entry (guards against patterns built from user text).
TEST_P(CatalogTest, HostileNamesRoundTrip) {
    const std::string root = m_tmp / "hostile";
    test::MakeFolder(root);
    for (const std::string& name : kHostileNames) test::WriteFile(root + "/" + name, name);
    test::MakeFolder(root + "/50%");
    test::MakeFolder(root + "/50%/_");
    test::WriteFile(root + "/50%/_/%_\\", "x");
    const DriveRecord drive = Add(root, "Hostile");
    EXPECT_EQ(Exported(drive), Listing(root));
    for (const std::string& name : kHostileNames) {
        CatalogSearch search;
        search.text = name;
        std::set<std::string> expected{"Hostile:" + root + "/" + name};
        // "\xff" the text is part of no other name; the byte 0xFF is in "bad..."
        EXPECT_EQ(Search(search), expected) << test::Hex(name);
    }
    CatalogSearch percent;
    percent.text = "%_";
    EXPECT_EQ(Search(percent), (std::set<std::string>{"Hostile:" + root + "/50%/_/%_\\"}));
}

// Names of every byte value but NUL and the separator, sixteen bytes to a
// name, come back whole, and each whole name finds the names whose keys
// hold its key, as a plain loop finds them (guards against a byte lost or
// escaped twice on the way into a row and the name index and back).
TEST_P(CatalogTest, NamesOfEveryByteRoundTrip) {
    const std::string root = m_tmp / "bytes";
    test::MakeFolder(root);
    std::vector<std::string> names;
    std::string name;
    for (int b = 1; b < 256; ++b) {
        if (b == '/') continue;
        name += static_cast<char>(b);
        if (name.size() == 16 || b == 255) {
            names.push_back("n" + name);
            name.clear();
        }
    }
    for (const std::string& n : names) test::WriteFile(root + "/" + n, "x");
    const DriveRecord drive = Add(root, "Bytes");
    EXPECT_EQ(Exported(drive), Listing(root));
    for (const std::string& n : names) {
        CatalogSearch search;
        search.text = n;
        std::set<std::string> expected;
        for (const std::string& other : names) {
            if (NameKey(other).find(NameKey(n)) != std::string::npos)
                expected.insert("Bytes:" + root + "/" + other);
        }
        EXPECT_TRUE(expected.count("Bytes:" + root + "/" + n)) << test::Hex(n);
        EXPECT_EQ(Search(search), expected) << test::Hex(n);
    }
}

struct Fixture {
    std::string name;  // below the root
    std::size_t size;
    std::int64_t mtime;
};

// A tree of files of known names, sizes and dates, and folders.
std::vector<Fixture> SearchFixture() {
    return {
        {"Photos/全家福.jpg", 3000, kBase},
        {"Photos/照片1.JPG", 12000, kBase + 10 * kDay},
        {"Photos/holiday/Beach.PNG", 500, kBase - 100 * kDay},
        {"Photos/holiday/beach-notes.txt", 20, kBase + 1},
        {"Docs/文档/报告.docx", 7000, kBase + 30 * kDay},
        {"Docs/Résumé.PDF", 900, kBase - 1},
        {"Docs/ΑΘΗΝΑ.txt", 64, kBase},
        {"Docs/readme", 0, kBase + 2 * kDay},
        {"Music/photo-album.mp3", 4'000'000, kBase + 5 * kDay},
        {"Music/a.b.c.Jpg", 1, kBase},
    };
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each filter against the fixture's own table, read by plain loops: the
// hits of the store equal those of the reference for every row, on two
// drives of the same tree, with --drive picking one.
TEST_P(CatalogTest, SearchFiltersMatchReference) {
    const std::string root = m_tmp / "tree";
    const std::vector<Fixture> files = SearchFixture();
    for (const Fixture& f : files) {
        std::filesystem::create_directories(test::FsPath(root + "/" + f.name).parent_path());
        MakeFile(root + "/" + f.name, f.size, f.mtime);
    }
    const DriveRecord one = Add(root, "One");
    const DriveRecord two = Add(root, "Two");

    struct Row {
        const char* what;
        CatalogSearch search;
        // The reference: which fixture files a row's search admits (folders
        // are asked for by rows of their own).
        std::function<bool(const Fixture&)> admits;
        bool onlyOne = false;
    };
    const auto base = [](std::string text) {
        CatalogSearch s;
        s.text = std::move(text);
        s.folders = false;
        return s;
    };
    const auto nameOf = [](const Fixture& f) {
        return std::filesystem::path(f.name).filename().string();
    };
    const auto contains = [&](const std::string& text) {
        return [=](const Fixture& f) {
            return Lower(nameOf(f)).find(Lower(text)) != std::string::npos;
        };
    };
    std::vector<Row> rows;
    rows.push_back({"ascii without case", base("BEACH"), contains("beach")});
    rows.push_back({"two Chinese characters", base("家福"), contains("家福")});
    rows.push_back({"one Chinese character", base("照"), contains("照")});
    rows.push_back({"three characters", base("全家福"), contains("全家福")});
    rows.push_back({"Latin-1 without case", base("rÉsumÉ"),
                    [&](const Fixture& f) { return nameOf(f) == "Résumé.PDF"; }});
    rows.push_back({"Greek without case", base("αθηνα"),
                    [&](const Fixture& f) { return nameOf(f) == "ΑΘΗΝΑ.txt"; }});
    rows.push_back({"two letters", base("ph"), contains("ph")});
    rows.push_back({"nothing", base("zzz"), [](const Fixture&) { return false; }});
    CatalogSearch glob = base("*.jp?");
    glob.glob = true;
    rows.push_back({"glob", glob, [&](const Fixture& f) {
                        const std::string n = Lower(nameOf(f));
                        return n.size() > 4 && n.compare(n.size() - 4, 3, ".jp") == 0;
                    }});
    CatalogSearch atLeast = base("");
    atLeast.minSize = 3000;
    rows.push_back({"at least", atLeast, [](const Fixture& f) { return f.size >= 3000; }});
    CatalogSearch atMost = base("o");
    atMost.maxSize = 900;
    rows.push_back(
        {"at most", atMost, [&](const Fixture& f) { return f.size <= 900 && contains("o")(f); }});
    CatalogSearch newer = base("");
    newer.newer = kBase + kDay;
    rows.push_back({"newer", newer, [](const Fixture& f) { return f.mtime >= kBase + kDay; }});
    CatalogSearch older = base("");
    older.older = kBase;
    rows.push_back({"older", older, [](const Fixture& f) { return f.mtime < kBase; }});
    CatalogSearch ext = base("");
    ext.extensions = {"jpg", ".PNG"};
    rows.push_back({"extensions", ext, [&](const Fixture& f) {
                        const std::string n = Lower(nameOf(f));
                        return n.ends_with(".jpg") || n.ends_with(".png");
                    }});
    CatalogSearch onOne = base("a");
    onOne.drives = {one.id};
    rows.push_back({"one drive", onOne, contains("a"), true});

    for (const Row& row : rows) {
        std::set<std::string> expected;
        for (const Fixture& f : files) {
            if (!row.admits(f)) continue;
            expected.insert("One:" + root + "/" + f.name);
            if (!row.onlyOne) expected.insert("Two:" + root + "/" + f.name);
        }
        EXPECT_EQ(Search(row.search), expected) << row.what;
    }

    CatalogSearch folders;
    folders.text = "o";
    folders.folders = true;
    folders.drives = {two.id};
    EXPECT_EQ(Search(folders),
              (std::set<std::string>{"Two:" + root + "/Photos", "Two:" + root + "/Docs",
                                     "Two:" + root + "/Photos/holiday"}));
    CatalogSearch limited;
    limited.text = "a";
    limited.limit = 3;
    EXPECT_EQ(Search(limited).size(), 3u);
}

// An update stores what changed and nothing else: afterwards the drive
// exports as a fresh listing of the tree, and searches see the new names.
TEST_P(CatalogTest, UpdateAfterRenamesDeletesAndSizeChanges) {
    const std::string root = m_tmp / "drive";
    for (int i = 0; i < 30; ++i)
        MakeFile(root + "/keep/file" + std::to_string(i) + ".txt", 10, kBase);
    MakeFile(root + "/old/inner/deep.txt", 5, kBase);
    MakeFile(root + "/grows.bin", 5, kBase);
    MakeFile(root + "/becomes-folder", 5, kBase);
    MakeFile(root + "/goes.txt", 5, kBase);
    const DriveRecord drive = Add(root, "Disk");

    std::filesystem::rename(test::FsPath(root + "/old"), test::FsPath(root + "/renamed"));
    std::filesystem::remove(test::FsPath(root + "/goes.txt"));
    MakeFile(root + "/grows.bin", 50, kBase);
    std::filesystem::remove(test::FsPath(root + "/becomes-folder"));
    MakeFile(root + "/becomes-folder/now.txt", 1, kBase);
    MakeFile(root + "/keep/file7.txt", 10, kBase + kDay);  // same size, new time
    MakeFile(root + "/new/a/b.txt", 1, kBase);

    const CatalogResult updated = UpdateDrive(*m_store, drive);
    ASSERT_TRUE(updated.ok) << updated.message;
    // Added: renamed, renamed/inner, deep.txt, becomes-folder, now.txt, new,
    // new/a, b.txt; removed: old (with its two), goes.txt, becomes-folder.
    EXPECT_EQ(updated.added, 8u);
    EXPECT_EQ(updated.removed, 3u);
    EXPECT_EQ(updated.changed, 2u);
    const auto drives = m_store->Drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(Exported(drives[0]), Listing(root));
    EXPECT_EQ(drives[0].files, 34u);

    CatalogSearch deep;
    deep.text = "deep";
    EXPECT_EQ(Search(deep), (std::set<std::string>{"Disk:" + root + "/renamed/inner/deep.txt"}));
    CatalogSearch big;
    big.minSize = 50;
    big.folders = false;
    EXPECT_EQ(Search(big), (std::set<std::string>{"Disk:" + root + "/grows.bin"}));

    // Nothing changed: nothing is stored.
    const CatalogResult again = UpdateDrive(*m_store, drives[0]);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.added + again.removed + again.changed, 0u);
}

// An entry that changed its kind is replaced whole, whatever was below it:
// a file that became a folder and back, and a link to a folder (listed, not
// entered) that became a real folder and back. Afterwards the export equals
// a fresh listing (guards against a folder kept with the old "entered"
// flag, whose new entries the export would leave out).
TEST_P(CatalogTest, UpdateReplacesEntriesThatChangedKind) {
    const std::string root = m_tmp / "kinds";
    const std::string elsewhere = m_tmp / "elsewhere";
    MakeFile(elsewhere + "/target.txt", 3, kBase);
    MakeFile(root + "/was-file", 1, kBase);
    MakeFile(root + "/was-folder/inner/a.txt", 1, kBase);
    MakeFile(root + "/was-folder/b.txt", 1, kBase);
    std::filesystem::create_directory_symlink(test::FsPath(elsewhere),
                                              test::FsPath(root + "/was-link"));
    MakeFile(root + "/becomes-link/c.txt", 1, kBase);
    MakeFile(root + "/stays.txt", 1, kBase);
    const DriveRecord drive = Add(root, "Kinds");

    std::filesystem::remove(test::FsPath(root + "/was-file"));
    MakeFile(root + "/was-file/now.txt", 1, kBase);
    std::filesystem::remove_all(test::FsPath(root + "/was-folder"));
    MakeFile(root + "/was-folder", 1, kBase);
    std::filesystem::remove(test::FsPath(root + "/was-link"));
    MakeFile(root + "/was-link/d.txt", 1, kBase);
    std::filesystem::remove_all(test::FsPath(root + "/becomes-link"));
    std::filesystem::create_directory_symlink(test::FsPath(elsewhere),
                                              test::FsPath(root + "/becomes-link"));

    const CatalogResult updated = UpdateDrive(*m_store, drive);
    ASSERT_TRUE(updated.ok) << updated.message;
    // Each of the four is removed and stored anew, with what is below it now.
    EXPECT_EQ(updated.removed, 4u);
    // Stored anew: was-file, now.txt, was-folder, was-link, d.txt, becomes-link.
    EXPECT_EQ(updated.added, 6u);
    const auto drives = m_store->Drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(Exported(drives[0]), Listing(root));
    CatalogSearch gone;
    gone.text = "a.txt";
    EXPECT_TRUE(Search(gone).empty());
    CatalogSearch now;
    now.text = "d.txt";
    EXPECT_EQ(Search(now), (std::set<std::string>{"Kinds:" + root + "/was-link/d.txt"}));
}

// Same size and name across drives are candidates; comparing contents
// keeps the equal ones and drops a file of equal size and other bytes.
TEST_P(CatalogTest, DupesAcrossDrives) {
    const std::string a = m_tmp / "a";
    const std::string b = m_tmp / "b";
    MakeFile(a + "/same.dat", 100, kBase, 'x');
    MakeFile(b + "/sub/SAME.dat", 100, kBase, 'x');
    MakeFile(a + "/lookalike.dat", 100, kBase, 'x');
    MakeFile(b + "/lookalike.dat", 100, kBase, 'y');
    MakeFile(a + "/sizes.dat", 10, kBase);
    MakeFile(b + "/sizes.dat", 11, kBase);
    MakeFile(a + "/twice.dat", 10, kBase);
    MakeFile(a + "/again/twice.dat", 10, kBase);  // one drive only: no dupe
    Add(a, "A");
    Add(b, "B");

    const auto groups = [&](bool compare) {
        std::map<std::string, std::set<std::string>> found;
        const CatalogResult result =
            FindDupes(*m_store, compare, [&](std::uint64_t, const std::vector<DupeFile>& files) {
                for (const DupeFile& f : files)
                    found[NameKey(files.front().file.hit.entry.name)].insert(f.file.path);
            });
        EXPECT_TRUE(result.ok) << result.message;
        return found;
    };
    const std::map<std::string, std::set<std::string>> byName = {
        {"same.dat", {a + "/same.dat", b + "/sub/SAME.dat"}},
        {"lookalike.dat", {a + "/lookalike.dat", b + "/lookalike.dat"}},
    };
    EXPECT_EQ(groups(false), byName);
    const std::map<std::string, std::set<std::string>> byContents = {
        {"same.dat", {a + "/same.dat", b + "/sub/SAME.dat"}},
    };
    EXPECT_EQ(groups(true), byContents);
}

// A snapshot that names entries no walk stores, a ".." folder, is refused
// as it is imported, and the catalog holds nothing of it: comparing
// contents can then never open a path outside a drive's folder (guards
// against a path from a snapshot leading elsewhere).
TEST_P(CatalogTest, DupesHashStaysInsideTheDrive) {
    const std::string jail = m_tmp / "jail";
    test::MakeFolder(jail);
    MakeFile(m_tmp / "outside.dat", 100, kBase, 'z');
    const std::string b = m_tmp / "b";
    MakeFile(b + "/outside.dat", 100, kBase, 'z');
    Add(b, "B");
    std::string rootJson;
    AppendJsonString(rootJson, jail);
    const std::string snapshot = m_tmp / "crafted.json";
    test::WriteFile(snapshot,
                    "[{\"type\":\"directory\",\"name\":" + rootJson +
                        ",\"contents\":[{\"type\":\"directory\",\"name\":\"..\",\"contents\":["
                        "{\"type\":\"file\",\"name\":\"outside.dat\",\"size\":100}]}]},"
                        "{\"type\":\"report\",\"directories\":1,\"files\":1}]\n");
    const CatalogResult imported = ImportSnapshot(*m_store, snapshot);
    EXPECT_FALSE(imported.ok);
    EXPECT_NE(imported.message.find("an entry named . or .."), std::string::npos)
        << imported.message;
    // Drive label -> whether the file was read: only B's, which has no twin.
    std::map<std::string, bool> read;
    ASSERT_TRUE(FindDupes(*m_store, true, [&](std::uint64_t, const std::vector<DupeFile>& files) {
                    for (const DupeFile& file : files) read[file.file.drive->label] = file.online;
                }).ok);
    EXPECT_TRUE(read.empty());
}

// A snapshot of folvex-list imported is the same tree: its export equals
// the listing, and removing the drive takes its entries with it.
TEST_P(CatalogTest, ImportSnapshotAndRemove) {
    const std::string root = m_tmp / "snap";
    MakeFile(root + "/x/y.txt", 3, kBase);
    MakeFile(root + "/z.txt", 4, kBase);
    const std::string snapshot = m_tmp / "snap.json";
    {
        ListRequest request;
        request.folders = {{root, root}};
        request.output = ListDestination::File(snapshot);
        request.kind = ListKind::json;
        request.details.size = true;
        request.details.time = true;
        ASSERT_TRUE(WriteTreeList(request).Succeeded());
    }
    const CatalogResult imported = ImportSnapshot(*m_store, snapshot);
    ASSERT_TRUE(imported.ok) << imported.message;
    auto drives = m_store->Drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].label, "snap");
    EXPECT_EQ(Exported(drives[0]), Listing(root));
    CatalogSearch search;
    search.text = "y.t";
    search.minSize = 3;
    EXPECT_EQ(Search(search), (std::set<std::string>{"snap:" + root + "/x/y.txt"}));

    ASSERT_TRUE(RemoveDrive(*m_store, drives[0]).ok);
    EXPECT_TRUE(m_store->Drives().empty());
    EXPECT_TRUE(Search(search).empty());
}

// The drive a snapshot names on its folder (its label and size, as
// folvex-list writes them before the contents) becomes the drive's; a
// snapshot without one takes its folder's name.
TEST_P(CatalogTest, ImportTakesTheSnapshotsDrive) {
    struct Case {
        std::string drive;  // the root object's "drive" member, or none
        std::string label;
        std::optional<std::uint64_t> size;
    };
    const std::vector<Case> cases = {
        {",\"drive\":{\"label\":\"备份盘\",\"size\":500107862016}", "备份盘", 500107862016},
        {",\"drive\":{\"size\":64}", "照片", 64},
        {"", "照片", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        for (const DriveRecord& drive : m_store->Drives()) ASSERT_TRUE(RemoveDrive(*m_store, drive).ok);
        std::string rootJson;
        AppendJsonString(rootJson, m_tmp / "照片");
        const std::string snapshot = m_tmp / "drive.json";
        test::WriteFile(snapshot, "[{\"type\":\"directory\",\"name\":" + rootJson +
                                      ",\"created\":\"2024-03-05T09:07:00\"" + c.drive +
                                      ",\"contents\":[{\"type\":\"file\",\"name\":\"a.jpg\"}]},"
                                      "{\"type\":\"report\",\"directories\":0,\"files\":1}]\n");
        const CatalogResult imported = ImportSnapshot(*m_store, snapshot);
        ASSERT_TRUE(imported.ok) << imported.message;
        const auto drives = m_store->Drives();
        ASSERT_EQ(drives.size(), 1u);
        EXPECT_EQ(drives[0].label, c.label);
        EXPECT_EQ(drives[0].size, c.size);
    }
}

// A folder that cannot be listed is refused, and nothing is stored for it.
TEST_P(CatalogTest, FailedAddLeavesCatalogAsBefore) {
    const std::string root = m_tmp / "kept";
    MakeFile(root + "/f.txt", 1, kBase);
    Add(root, "Kept");
    const CatalogResult missing =
        AddFolder(*m_store, m_tmp / "no-such-folder", std::string("Gone"), CatalogWalk{});
    EXPECT_FALSE(missing.ok);
    const auto drives = m_store->Drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].label, "Kept");
}

// A store that fails at its Nth new entry, and is the real one otherwise.
class FailingStore final : public CatalogStore {
  public:
    FailingStore(CatalogStore& store, int failAt) : m_store(store), m_failAt(failAt) {}
    std::string Name() const override { return m_store.Name(); }
    void BeginWrite() override { m_store.BeginWrite(); }
    void Commit() override { m_store.Commit(); }
    void Rollback() override { m_store.Rollback(); }
    std::vector<DriveRecord> Drives() override { return m_store.Drives(); }
    std::int64_t InsertDrive(const DriveRecord& drive) override {
        return m_store.InsertDrive(drive);
    }
    void UpdateDrive(const DriveRecord& drive) override { m_store.UpdateDrive(drive); }
    void DeleteDrive(std::int64_t drive) override { m_store.DeleteDrive(drive); }
    std::int64_t InsertEntry(const EntryRecord& entry) override {
        if (++m_inserted == m_failAt) throw CatalogError("the disk is full (as the test says)");
        return m_store.InsertEntry(entry);
    }
    void DeleteSubtree(std::int64_t entry) override { m_store.DeleteSubtree(entry); }
    void UpdateStatus(std::int64_t entry, std::optional<std::uint64_t> size,
                      std::optional<std::int64_t> mtime) override {
        m_store.UpdateStatus(entry, size, mtime);
    }
    std::optional<EntryRecord> Entry(std::int64_t entry) override { return m_store.Entry(entry); }
    void Children(std::int64_t parent, std::vector<EntryRecord>& children) override {
        m_store.Children(parent, children);
    }
    void Subtree(std::int64_t folder, std::vector<EntryRecord>& entries) override {
        m_store.Subtree(folder, entries);
    }
    void Search(const StoreQuery& query,
                const std::function<bool(const SearchHit&)>& take) override {
        m_store.Search(query, take);
    }
    void Dupes(const std::function<bool(const DupeRow&)>& take) override { m_store.Dupes(take); }
    std::optional<std::uint64_t> BytesUsed() override { return m_store.BytesUsed(); }
    int Inserted() const { return m_inserted; }

  private:
    CatalogStore& m_store;
    int m_failAt;
    int m_inserted = 0;
};

// The walk runs on a thread of its own while the store takes its entries: a
// store that fails early, in the middle or at the last entry stops the
// walk, the job ends with the store's message and the catalog is as
// before; the front's hooks are called on the caller's thread (guards
// against a walk left running or waiting, and against hooks called from
// the walk's thread).
TEST_P(CatalogTest, StoreFailureStopsTheWalk) {
    const std::string root = m_tmp / "many";
    for (int f = 0; f < 40; ++f) {
        for (int i = 0; i < 60; ++i)
            MakeFile(root + "/f" + std::to_string(f) + "/x" + std::to_string(i), 1, kBase);
    }
    Add(m_tmp / "many", "Before");
    const std::thread::id caller = std::this_thread::get_id();
    for (const int failAt : {2, 1200, 40 * 61 + 1}) {
        FailingStore failing(*m_store, failAt);
        bool otherThread = false;
        CatalogHooks hooks;
        hooks.pump = [&](const WalkProgress&) {
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        const CatalogResult result =
            AddFolder(failing, root, std::string("Failed"), CatalogWalk{}, hooks);
        EXPECT_FALSE(result.ok) << failAt;
        EXPECT_NE(result.message.find("as the test says"), std::string::npos) << result.message;
        EXPECT_EQ(failing.Inserted(), failAt);
        EXPECT_FALSE(otherThread) << failAt;
        const auto drives = m_store->Drives();
        ASSERT_EQ(drives.size(), 1u) << failAt;
        EXPECT_EQ(drives[0].label, "Before");
        EXPECT_EQ(Exported(drives[0]), Listing(root));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<const char*>& engine) {
                             return std::string(engine.param);
                         });

// Keys: distinct names keep distinct keys, case goes, bytes stay findable.
TEST(NameKeyTest, Table) {
    struct Row {
        std::string name;
        std::string key;
    } rows[] = {
        {"Photo.JPG", "photo.jpg"},
        {"ÀÉÎ", "àéî"},
        {"ΑΘΗΝΑ", "αθηνα"},
        {"МОСКВА", "москва"},
        {"全家福", "全家福"},
        {"a\\b", "a\\\\b"},
        {"a\xff", "a\\xff"},
        {"\\xff", "\\\\xff"},                 // the text "\xff" differs from the byte 0xFF
        {"\xc0\x80", "\\xc0\\x80"},           // an overlong form is not UTF-8
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // nor is a surrogate
    };
    for (const Row& row : rows) EXPECT_EQ(NameKey(row.name), row.key) << test::Hex(row.name);
    // The extension taken from the key is the extension's own key.
    for (const char* name : {"a.b.JPG", ".bashrc", "noext", "end.", "x\xff.\xfe", "a\\b.C\\D",
                             "照片.JPG", "Résumé.PDF"})
        EXPECT_EQ(KeyExtension(NameKey(name)), ExtensionKey(name)) << test::Hex(name);
    EXPECT_EQ(ExtensionKey("a.b.JPG"), "jpg");
    EXPECT_EQ(ExtensionKey(".bashrc"), "");
    EXPECT_EQ(ExtensionKey("noext"), "");
}

// The name index never misses a key that holds the query, and for queries
// of up to three characters finds no other: every key of up to four
// characters of a small alphabet (a Chinese character among them) against
// every query of up to four.
TEST(NameGramsTest, FindsEveryKeyThatHoldsTheQuery) {
    const std::vector<std::string> alphabet = {"a", "b", "全"};
    std::vector<std::string> texts = {""};
    for (std::size_t length = 1, first = 0; length <= 4; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = first; i < end; ++i) {
            for (const std::string& c : alphabet) texts.push_back(texts[i] + c);
        }
        first = end;
    }
    std::vector<GramCode> grams;
    for (const std::string& key : texts) {
        KeyGrams(key, grams);
        for (const std::string& query : texts) {
            if (query.empty()) continue;
            bool found = true;
            for (const GramRange& range : QueryGramRanges(query)) {
                found = found && std::any_of(grams.begin(), grams.end(), [&](GramCode g) {
                            return g >= range.first && g <= range.last;
                        });
            }
            const bool holds = key.find(query) != std::string::npos;
            if (holds) {
                EXPECT_TRUE(found) << key << " / " << query;
            }
            if (CharacterCount(query) <= 3) {
                EXPECT_EQ(found, holds) << key << " / " << query;
            }
        }
    }
}

// Posting lists read back as written, also with gaps of many 7-bit groups;
// a list cut inside a number is refused.
TEST(NameGramsTest, PostingListsRoundTrip) {
    const std::vector<std::int64_t> ids = {1,     2,       127,          128,
                                           300,   16384,   std::int64_t{1} << 40,
                                           (std::int64_t{1} << 62) + 5};
    std::string blob;
    AppendPostings(blob, ids);
    std::vector<std::int64_t> back;
    ASSERT_TRUE(ReadPostings(blob, back)) << test::Hex(blob);
    EXPECT_EQ(back, ids);
    back.clear();
    EXPECT_FALSE(ReadPostings(blob.substr(0, blob.size() - 1), back)) << test::Hex(blob);
}

// The lists built on several threads, and in chunks on threads of their own
// while keys come, equal those built on one: each gram's ids in increasing
// order, every id once.
TEST(NameGramsTest, ThreadsBuildTheSameLists) {
    const auto filled = [](std::size_t chunkEntries) {
        NewEntryKeys keys(chunkEntries);
        for (int i = 0; i < 90000; ++i)
            keys.Add(i + 1, NameKey("file" + std::to_string(i % 977) + "_照片" + std::to_string(i)));
        return keys;
    };
    const auto sorted = [](std::vector<std::pair<GramCode, std::string>> postings) {
        std::sort(postings.begin(), postings.end());
        return postings;
    };
    const auto one = sorted(filled(0).Postings(1));
    EXPECT_EQ(sorted(filled(0).Postings(4)), one);
    for (const std::size_t chunk : {std::size_t{1000}, std::size_t{30000}, NewEntryKeys::kChunkEntries}) {
        const NewEntryKeys keys = filled(chunk);
        EXPECT_EQ(keys.Count(), 90000u);
        EXPECT_EQ(sorted(keys.Postings(1)), one) << chunk;
        EXPECT_EQ(sorted(keys.Postings(3)), one) << chunk;
    }
    std::vector<std::int64_t> ids;
    for (const auto& [gram, blob] : one) {
        ids.clear();
        ASSERT_TRUE(ReadPostings(blob, ids));
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    }
}

// A catalog of schema 1 (FTS5's trigram index) is searched as it is when
// only read, left unchanged, and upgraded in one step when opened to be
// changed: both times with a notice, and the same hits as the catalog had.
TEST(SqliteCatalogTest, OlderSchemaIsReadThenUpgraded) {
    TempDir dir;
    const std::string root = dir / "tree";
    for (const Fixture& f : SearchFixture()) MakeFile(root + "/" + f.name, f.size, f.mtime);
    const std::string path = dir / "old.db";
    {
        auto store = OpenCatalog(path, OpenMode::change);
        ASSERT_TRUE(AddFolder(*store, root, std::string("Old"), CatalogWalk{}).ok);
    }
    // Back to the tables of schema 1.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* downgrade =
        "BEGIN; DROP TABLE gram; DROP TABLE gram_part;"
        "CREATE VIRTUAL TABLE entry_key USING fts5(key, content='entry', content_rowid='id',"
        " tokenize='trigram case_sensitive 1', detail='none', columnsize=0);"
        "CREATE TRIGGER entry_removed AFTER DELETE ON entry BEGIN"
        " INSERT INTO entry_key(entry_key, rowid, key) VALUES ('delete', old.id, old.key); END;"
        "INSERT INTO entry_key(rowid, key) SELECT id, key FROM entry;"
        "UPDATE meta SET value = '1' WHERE key = 'schema'; PRAGMA user_version = 1; COMMIT;"
        "PRAGMA wal_checkpoint(TRUNCATE);";
    ASSERT_EQ(sqlite3_exec(db, downgrade, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    const auto hits = [](CatalogStore& store, const std::string& text) {
        std::set<std::string> paths;
        CatalogSearch search;
        search.text = text;
        EXPECT_TRUE(SearchCatalog(store, search, [&](const CatalogHit& hit) {
                        paths.insert(hit.path);
                    }).ok);
        return paths;
    };
    const std::vector<std::string> queries = {"beach", "家福", "照", "o", "readme", "zzz"};
    std::map<std::string, std::set<std::string>> expected;
    for (const std::string& q : queries) {
        for (const Fixture& f : SearchFixture()) {
            const std::string name = std::filesystem::path(f.name).filename().string();
            if (NameKey(name).find(NameKey(q)) != std::string::npos)
                expected[q].insert(root + "/" + f.name);
        }
        // The folders of the fixture whose names hold it.
        for (const char* folder : {"Photos", "Photos/holiday", "Docs", "Docs/文档", "Music"}) {
            const std::string name = std::filesystem::path(folder).filename().string();
            if (NameKey(name).find(NameKey(q)) != std::string::npos)
                expected[q].insert(root + "/" + folder);
        }
    }
    const std::string before = test::ReadFile(path);
    {
        std::vector<std::string> notices;
        auto store = OpenCatalog(path, OpenMode::read, {},
                                 [&](const std::string& text) { notices.push_back(text); });
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("schema 1"), std::string::npos) << notices[0];
        for (const std::string& q : queries) EXPECT_EQ(hits(*store, q), expected[q]) << q;
    }
    EXPECT_EQ(test::ReadFile(path), before);
    {
        std::vector<std::string> notices;
        auto store = OpenCatalog(path, OpenMode::change, {},
                                 [&](const std::string& text) { notices.push_back(text); });
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("upgraded from catalog schema 1 to 3"), std::string::npos)
            << notices[0];
        for (const std::string& q : queries) EXPECT_EQ(hits(*store, q), expected[q]) << q;
        // Changes go on as in a new catalog: an update of the drive, and
        // another drive.
        MakeFile(root + "/Photos/beach-2.jpg", 1, kBase);
        ASSERT_TRUE(UpdateDrive(*store, store->Drives().at(0)).ok);
        expected["beach"].insert(root + "/Photos/beach-2.jpg");
        EXPECT_EQ(hits(*store, "beach"), expected["beach"]);
    }
    {
        std::vector<std::string> notices;
        auto store = OpenCatalog(path, OpenMode::change, {},
                                 [&](const std::string& text) { notices.push_back(text); });
        EXPECT_TRUE(notices.empty());
    }
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT count(*) FROM sqlite_master WHERE name ="
                                 " 'entry_key'), (SELECT value FROM meta WHERE key = 'schema')",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))), "3");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Schema 3 keeps SQLite's tables of schema 2: a command that only reads
// takes a schema 2 catalog as it is, one that changes it sets the version
// to 3 in one transaction, saying so, and the hits stay the same.
TEST(SqliteCatalogTest, SchemaTwoIsReadThenUpgraded) {
    TempDir dir;
    const std::string root = dir / "tree";
    for (const Fixture& f : SearchFixture()) MakeFile(root + "/" + f.name, f.size, f.mtime);
    const std::string path = dir / "two.db";
    {
        auto store = OpenCatalog(path, OpenMode::change);
        ASSERT_TRUE(AddFolder(*store, root, std::string("Two"), CatalogWalk{}).ok);
    }
    const auto version = [&] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT (SELECT value FROM meta WHERE key = 'schema')"
                                     " || '/' || (SELECT user_version FROM pragma_user_version)",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        std::string text;
        if (sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return text;
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE meta SET value = '2' WHERE key = 'schema';"
                           " PRAGMA user_version = 2; PRAGMA wal_checkpoint(TRUNCATE);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(version(), "2/2");
    const auto hits = [](CatalogStore& store, const std::string& text) {
        std::set<std::string> paths;
        CatalogSearch search;
        search.text = text;
        EXPECT_TRUE(SearchCatalog(store, search, [&](const CatalogHit& hit) {
                        paths.insert(hit.path);
                    }).ok);
        return paths;
    };
    const std::vector<std::string> queries = {"beach", "家福", "照", "o", "zzz"};
    std::map<std::string, std::set<std::string>> before;
    {
        std::vector<std::string> notices;
        auto store = OpenCatalog(path, OpenMode::read, {},
                                 [&](const std::string& text) { notices.push_back(text); });
        EXPECT_TRUE(notices.empty());
        for (const std::string& q : queries) before[q] = hits(*store, q);
    }
    EXPECT_EQ(before["beach"].size(), 2u);
    EXPECT_EQ(before["家福"], (std::set<std::string>{root + "/Photos/全家福.jpg"}));
    EXPECT_EQ(version(), "2/2");
    {
        std::vector<std::string> notices;
        auto store = OpenCatalog(path, OpenMode::change, {},
                                 [&](const std::string& text) { notices.push_back(text); });
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("upgraded from catalog schema 2 to 3"), std::string::npos)
            << notices[0];
        for (const std::string& q : queries) EXPECT_EQ(hits(*store, q), before[q]) << q;
    }
    EXPECT_EQ(version(), "3/3");
}

// Each update of a drive adds a part to its name index; past eight parts
// they are written again as one from the entries as they are, without the
// removed ones. Searches find the same all along (guards against parts that
// grow without end, and against a join that loses or keeps entries).
TEST(SqliteCatalogTest, UpdatesJoinTheNameIndexParts) {
    TempDir dir;
    const std::string root = dir / "drive";
    MakeFile(root + "/stays.txt", 1, kBase);
    const std::string path = dir / "parts.db";
    auto store = OpenCatalog(path, OpenMode::change);
    ASSERT_TRUE(AddFolder(*store, root, std::string("D"), CatalogWalk{}).ok);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const auto count = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
        const int n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    };
    const auto hits = [&](const std::string& text) {
        std::set<std::string> paths;
        CatalogSearch search;
        search.text = text;
        EXPECT_TRUE(SearchCatalog(*store, search, [&](const CatalogHit& hit) {
                        paths.insert(hit.path);
                    }).ok);
        return paths;
    };
    int most = 0;
    bool joined = false;
    for (int i = 0; i < 12; ++i) {
        if (i > 0) std::filesystem::remove(test::FsPath(root + "/new" + std::to_string(i - 1)));
        MakeFile(root + "/new" + std::to_string(i), 1, kBase);
        const CatalogResult updated = UpdateDrive(*store, store->Drives().at(0));
        ASSERT_TRUE(updated.ok) << i << ": " << updated.message;
        const int parts = count("SELECT count(*) FROM gram_part");
        joined = joined || parts < most;
        most = std::max(most, parts);
        EXPECT_EQ(hits("new"), (std::set<std::string>{root + "/new" + std::to_string(i)})) << i;
        EXPECT_EQ(hits("ne"), (std::set<std::string>{root + "/new" + std::to_string(i)})) << i;
        EXPECT_EQ(hits("stays"), (std::set<std::string>{root + "/stays.txt"})) << i;
    }
    EXPECT_LE(most, 8);
    EXPECT_TRUE(joined);
    // Every gram row belongs to a part of the drive's.
    EXPECT_EQ(count("SELECT count(*) FROM gram WHERE part NOT IN (SELECT part FROM gram_part)"), 0);
    sqlite3_close(db);
}

// The walk options a drive keeps come back as they were given.
TEST(CatalogWalkTest, TextRoundTrip) {
    CatalogWalk walk;
    walk.levels = 3;
    walk.walk.followLinks = true;
    walk.walk.oneFileSystem = true;
    walk.walk.ignoreGlobs = "*.o|odd\\name\nline";
    walk.walk.gitignore = true;
    walk.walk.fileLimit = 100;
    const auto back = CatalogWalk::FromText(walk.Text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Text(), walk.Text());
    EXPECT_EQ(back->walk.ignoreGlobs, walk.walk.ignoreGlobs);
    EXPECT_FALSE(CatalogWalk::FromText("levels x\n"));
    EXPECT_FALSE(CatalogWalk::FromText("unknown 1\n"));
}

// Files that are not a catalog of ours are refused and left as they were.
TEST(SqliteCatalogTest, ForeignFilesAreRefusedUnchanged) {
    TempDir dir;
    struct Row {
        const char* what;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"text file", "not a database at all, just some text\n", "not an SQLite database"},
        {"damaged header", std::string("SQLite format 3\0", 16) + std::string(200, '\x7f'), "not"},
    };
    for (const Row& row : rows) {
        const std::string path = dir / "foreign.db";
        test::WriteFile(path, row.bytes);
        try {
            OpenCatalog(path, OpenMode::change);
            ADD_FAILURE() << row.what << " was opened";
        } catch (const CatalogError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos)
                << row.what << ": " << error.what();
        }
        EXPECT_EQ(test::ReadFile(path), row.bytes) << row.what;
    }
    // SQLite databases that are not a catalog of this version: another
    // program's, and one of a newer schema. Their bytes stay as they were.
    const struct {
        const char* what;
        std::string sql;
        const char* message;
    } databases[] = {
        {"another program's", "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('mine');",
         "another program"},
        {"a newer schema",
         "PRAGMA application_id = 1181513336; PRAGMA user_version = " +
             std::to_string(kCatalogSchemaVersion + 1) +
             "; CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
         "newer Folvex"},
    };
    for (const auto& row : databases) {
        const std::string path = dir / (std::string(row.what) + ".db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, row.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << row.what;
        sqlite3_close(db);
        const std::string before = test::ReadFile(path);
        for (const OpenMode mode : {OpenMode::read, OpenMode::change}) {
            try {
                OpenCatalog(path, mode);
                ADD_FAILURE() << row.what << " was opened";
            } catch (const CatalogError& error) {
                EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos)
                    << row.what << ": " << error.what();
            }
        }
        EXPECT_EQ(test::ReadFile(path), before) << row.what;
    }
    // A catalog that does not exist is not made by a command that only reads.
    const std::string absent = dir / "absent.db";
    EXPECT_THROW(OpenCatalog(absent, OpenMode::read), CatalogError);
    EXPECT_FALSE(std::filesystem::exists(test::FsPath(absent)));
}

}  // namespace
}  // namespace folvex
