// The catalog window's model against a real catalog: SQLite in a temporary
// folder, and the PostgreSQL server of the test command where it runs. The
// test thread is the GUI thread: what the workers post waits in a queue
// until the test runs it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "catalog/OpenCatalog.h"
#include "platform/Gb18030.h"
#include "sheet/CatalogTreemap.h"
#include "sheet/CatalogWindowModel.h"
#include "sheet/GuiQueue.h"
#include "support/CatalogFixture.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::GuiQueue;
using test::TempDir;

constexpr std::int64_t kDay = test::kCatalogDay;
constexpr std::int64_t kBase = test::kCatalogBase;
// The tests run at a fixed time. Date filters count back from it, so the expected hits do not
// depend on the day of the run.
constexpr std::int64_t kNow = test::kCatalogNow;
using test::MakeDatedFile;

// Finds the server's address, or gives an empty string when there is none, on which SetUp skips
// the test. The address variable wins over the state file, even when it is set but empty.
std::string PostgresAddress() {
    if (const char* address = std::getenv("FOLVEX_TEST_POSTGRES")) return address;
    const char* file = std::getenv("FOLVEX_TEST_POSTGRES_FILE");
    if (file == nullptr || !std::filesystem::exists(file)) return {};
    const std::string state = test::ReadFile(file);
    // The text is searched for as it stands, with one space after the colon, and not parsed as
    // JSON. The value runs up to the next quote.
    const std::string key = "\"url\": \"";
    const auto start = state.find(key);
    if (start == std::string::npos) return {};
    const auto end = state.find('"', start + key.size());
    return state.substr(start + key.size(), end - start - key.size());
}

// Runs each test once per engine named by the parameter. SetUp fills a catalog with two drives,
// Open builds the model over it, and the helpers pump m_gui until the model reports that it is
// idle. Results of the workers reach the model only while a test pumps, so the state between two
// pumps can be checked without a race.
class CatalogWindowModelTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const std::string kind = GetParam();
        if (kind == "sqlite") {
            m_db = m_tmp / "目录.db";
        } else {
            m_db = PostgresAddress();
            // A skip in SetUp also keeps the test's body from running, so nothing there sees an
            // empty address.
            if (m_db.empty()) GTEST_SKIP() << "no PostgreSQL server (FOLVEX_TEST_POSTGRES[_FILE])";
            auto store = OpenCatalog(m_db, OpenMode::change);
            // The SQLite file is new for each test, in its own temporary folder, but the server's
            // database outlives a test. Without removing the drives left there, Open would find
            // more than the two it expects.
            for (const DriveRecord& drive : store->Drives()) folvex::RemoveDrive(*store, drive);
        }
        test::CatalogFixture fixture;
        ASSERT_TRUE(test::MakeCatalogFixture(m_tmp.path(), m_db, fixture));
        m_backup = fixture.backup;
        m_card = fixture.card;
    }

    // The model over the fixture's catalog, its drives read.
    void Open(CatalogWindowModel::Options options = {}) {
        // Set here and not by the callers, so that whatever options a test passes, it keeps the
        // fixed time.
        options.now = [] { return kNow; };
        // Without a wait between reports, even a short job gets to report its progress. The tests
        // that hold an add or look for a percentage depend on this.
        options.progressInterval = std::chrono::milliseconds(0);
        m_model = std::make_unique<CatalogWindowModel>(
            m_db, m_gui.Post(),
            [this](unsigned what) {
                // The argument is a set of bits, so one call may tell of several changes, and each
                // is tested on its own. The callback reads the model through m_model, which is set
                // only once the constructor has returned.
                if (what & CatalogWindowModel::hits) {
                    m_hitCounts.push_back(m_model->Hits().size());
                    m_searchingThen.push_back(m_model->Searching());
                }
                // Asks whether there is a percentage, not how large it is, so 0 counts too.
                if ((what & CatalogWindowModel::job) && m_model->Job().percent)
                    m_percentSeen = true;
                if (m_onChange) m_onChange(what);
            },
            options);
        ASSERT_TRUE(m_gui.PumpUntil([this] { return !m_model->ReadingDrives(); }));
        ASSERT_EQ(m_model->Drives().size(), 2u);
    }

    // Both text and filters are set anew before the search starts, so no filter of an earlier
    // search stays on when the argument is left out. If nothing is asked for, no search runs and
    // the wait ends at once.
    void SearchAndWait(const std::string& text, CatalogFilters filters = {}) {
        m_model->SetText(text);
        m_model->SetFilters(filters);
        m_model->Search();
        ASSERT_TRUE(m_gui.PumpUntil([this] { return !m_model->Searching(); }));
    }

    // Waits for what follows the job as well as the job itself. A test that waited for the job
    // alone could still see the old drives or the old hits.
    void WaitForJob() {
        // The job's end reads the drives again and runs the search again.
        ASSERT_TRUE(m_gui.PumpUntil([this] {
            return !m_model->JobRunning() && !m_model->ReadingDrives() && !m_model->Searching();
        }));
    }

    // Tests find a drive by its label, so they need not know which ids a catalog hands out.
    std::int64_t DriveId(const std::string& label) const {
        for (const CatalogDriveRow& row : m_model->Drives()) {
            if (row.record.label == label) return row.record.id;
        }
        ADD_FAILURE() << "no drive " << label;
        return 0;
    }

    // The hits as "label/name", in the list's order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const CatalogHitRow& hit : m_model->Hits())
            shown.push_back(hit.driveLabel + "/" + hit.name);
        return shown;
    }
    // For tests where the order does not matter. A multiset and not a set, so a hit that was
    // delivered twice still fails the comparison.
    std::multiset<std::string> ShownSet() const {
        const std::vector<std::string> shown = Shown();
        return {shown.begin(), shown.end()};
    }

    TempDir m_tmp;
    std::string m_db;
    std::string m_backup;
    std::string m_card;
    GuiQueue m_gui;
    // Declared after m_tmp and m_gui and so destroyed before them: the queue and the catalog's
    // folder are still there while the model shuts down.
    std::unique_ptr<CatalogWindowModel> m_model;
    // One entry for each change of the hits, with the entry of m_searchingThen at the same index
    // telling whether the search was still running then.
    std::vector<std::size_t> m_hitCounts;
    std::vector<bool> m_searchingThen;
    bool m_percentSeen = false;
    std::function<void(unsigned)> m_onChange;
};

TEST_P(CatalogWindowModelTest, HitsCarryNameDriveFolderSizeAndDate) {
    Open();
    SearchAndWait("IMG");
    ASSERT_EQ(m_model->Hits().size(), 1u);
    const CatalogHitRow& hit = m_model->Hits()[0];
    EXPECT_EQ(hit.name, "IMG_0001.JPG");
    EXPECT_EQ(hit.driveLabel, "相机卡");
    EXPECT_EQ(hit.folderPath, m_card + "/DCIM");
    EXPECT_EQ(hit.path, m_card + "/DCIM/IMG_0001.JPG");
    EXPECT_EQ(hit.size, 1200u);
    EXPECT_EQ(hit.mtime, kBase - kDay);
    // 1200 / 1024 is about 1.17, shown with one decimal.
    EXPECT_EQ(CatalogWindowModel::CellText(hit, CatalogColumn::size), "1.2K");
    EXPECT_EQ(m_model->CountText(), "1 hit");
    EXPECT_EQ(m_model->PathOf(0), m_card + "/DCIM/IMG_0001.JPG");
}

TEST_P(CatalogWindowModelTest, FiltersNarrowTheHits) {
    Open();
    // Sets the size alone and leaves the type open. The cases that use it still expect no folders,
    // because a search by size is one for files.
    const auto files = [](CatalogSizeFilter size) {
        CatalogFilters filters;
        filters.size = size;
        return filters;
    };
    CatalogFilters pastWeek;
    pastWeek.date = CatalogDateFilter::pastWeek;
    CatalogFilters olderThanYear;
    olderThanYear.date = CatalogDateFilter::olderThanYear;
    olderThanYear.type = CatalogTypeFilter::files;
    CatalogFilters pictures;
    pictures.type = CatalogTypeFilter::pictures;
    CatalogFilters folders;
    folders.type = CatalogTypeFilter::folders;
    CatalogFilters music;
    music.type = CatalogTypeFilter::music;
    struct Case {
        const char* name;
        std::string text;
        CatalogFilters filters;
        std::multiset<std::string> expected;
    };
    // On 备份盘 the picture has 2,400,000 bytes and the song 5 MiB, both above the 1,048,576 of 1
    // MiB, while the document has 50,000 and 空.txt has 0. The empty file is therefore a hit both
    // under 1 MiB and among the empty ones.
    const std::vector<Case> cases = {
        {"Chinese text on both drives", "家福", {}, {"备份盘/全家福.jpg", "相机卡/全家福.jpg"}},
        {"text without case", "img_", {}, {"相机卡/IMG_0001.JPG"}},
        {"glob", "*.jpg", {}, {"备份盘/全家福.jpg", "相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}},
        {"over 1 GiB", "", files(CatalogSizeFilter::over1G), {}},
        {"1 to 100 MiB",
         "",
         files(CatalogSizeFilter::from1Mto100M),
         {"备份盘/全家福.jpg", "相机卡/全家福.jpg", "备份盘/歌.mp3"}},
        {"under 1 MiB",
         "",
         files(CatalogSizeFilter::under1M),
         {"备份盘/报告.docx", "备份盘/空.txt", "相机卡/IMG_0001.JPG"}},
        {"empty", "", files(CatalogSizeFilter::empty), {"备份盘/空.txt"}},
        {"past week",
         "",
         pastWeek,
         {"备份盘/全家福.jpg", "备份盘/空.txt", "相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}},
        {"older than a year", "", olderThanYear, {"备份盘/报告.docx"}},
        {"pictures",
         "",
         pictures,
         {"备份盘/全家福.jpg", "相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}},
        {"music with text", "歌", music, {"备份盘/歌.mp3"}},
        {"folders, the drives' own not among them",
         "",
         folders,
         {"备份盘/照片", "备份盘/2024-06", "备份盘/文档", "备份盘/新建文件夹", "备份盘/music",
          "相机卡/DCIM"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SearchAndWait(row.text, row.filters);
        EXPECT_EQ(ShownSet(), row.expected);
    }
    // One drive.
    CatalogFilters card;
    card.drive = DriveId("相机卡");
    SearchAndWait("家福", card);
    EXPECT_EQ(Shown(), std::vector<std::string>{"相机卡/全家福.jpg"});
    // Nothing asked: no search, and the line says what to do.
    SearchAndWait("  ");
    EXPECT_TRUE(m_model->Hits().empty());
    EXPECT_EQ(m_model->CountText(), "Type a part of a name to search every drive");
}

TEST_P(CatalogWindowModelTest, SortsByEachColumnBothWays) {
    Open();
    CatalogFilters files;
    files.type = CatalogTypeFilter::files;
    SearchAndWait("", files);
    struct Case {
        CatalogColumn column;
        std::vector<std::string> ascending;
    };
    // Names go by code point and not by pronunciation: I (U+0049), 全 (U+5168), 报 (U+62A5), 歌
    // (U+6B4C), 空 (U+7A7A). Within one drive the drive column falls back on the path, so 空.txt at
    // the top of 备份盘 comes after music, 文档 and 照片. By folder it comes first, as its folder is the
    // drive itself.
    const std::vector<Case> cases = {
        {CatalogColumn::name,
         {"相机卡/IMG_0001.JPG", "备份盘/全家福.jpg", "相机卡/全家福.jpg", "备份盘/报告.docx",
          "备份盘/歌.mp3", "备份盘/空.txt"}},
        {CatalogColumn::drive,
         {"备份盘/歌.mp3", "备份盘/报告.docx", "备份盘/全家福.jpg", "备份盘/空.txt",
          "相机卡/IMG_0001.JPG", "相机卡/全家福.jpg"}},
        {CatalogColumn::folder,
         {"备份盘/空.txt", "备份盘/歌.mp3", "备份盘/报告.docx", "备份盘/全家福.jpg",
          "相机卡/IMG_0001.JPG", "相机卡/全家福.jpg"}},
        {CatalogColumn::size,
         {"备份盘/空.txt", "相机卡/IMG_0001.JPG", "备份盘/报告.docx", "备份盘/全家福.jpg",
          "相机卡/全家福.jpg", "备份盘/歌.mp3"}},
        {CatalogColumn::date,
         {"备份盘/报告.docx", "备份盘/歌.mp3", "备份盘/空.txt", "相机卡/全家福.jpg",
          "相机卡/IMG_0001.JPG", "备份盘/全家福.jpg"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(ColumnTitle(row.column));
        m_model->SortBy(row.column);
        EXPECT_EQ(Shown(), row.ascending);
        EXPECT_TRUE(m_model->SortAscending());
        m_model->SortBy(row.column);  // the same column again: turned round
        // The exact mirror, rows of equal value included: the two files named 全家福.jpg change
        // places as well.
        EXPECT_EQ(Shown(), std::vector<std::string>(row.ascending.rbegin(), row.ascending.rend()));
        EXPECT_FALSE(m_model->SortAscending());
        // With a direction given, the order is set and not turned round, so each case leaves the
        // list ascending for the next one.
        m_model->SortBy(row.column, true);
    }
    // Hits that come in later take their place in the order chosen.
    m_model->SortBy(CatalogColumn::size, false);
    m_hitCounts.clear();
    SearchAndWait("", files);
    // The new search starts from an empty list, and its hits must still be sorted by size with the
    // largest first: 5 MiB at the front, 0 bytes at the back.
    EXPECT_EQ(Shown().front(), "备份盘/歌.mp3");
    EXPECT_EQ(Shown().back(), "备份盘/空.txt");
}

TEST_P(CatalogWindowModelTest, HitsComeInBatchesFirstOneAtOnce) {
    CatalogWindowModel::Options options;
    options.search.firstBatch = 1;
    // An hour never passes within the test, so no batch is sent because of the time. After the
    // first hit the others can come only with the end of the search, which makes the number of
    // changes certain.
    options.search.interval = std::chrono::hours(1);
    Open(options);
    CatalogFilters files;
    files.type = CatalogTypeFilter::files;
    // Cleared after Open, so that only the changes of this search are counted.
    m_hitCounts.clear();
    m_searchingThen.clear();
    SearchAndWait("", files);
    // Cleared, the first hit alone while the search runs, then the rest.
    ASSERT_EQ(m_hitCounts.size(), 3u);
    // The counts must run 0, 1, 6: the list is emptied, one hit comes, then the four files of 备份盘
    // and the two of 相机卡 are all there.
    EXPECT_EQ(m_hitCounts[0], 0u);
    EXPECT_EQ(m_hitCounts[1], 1u);
    EXPECT_TRUE(m_searchingThen[1]);
    EXPECT_EQ(m_hitCounts[2], 6u);
    EXPECT_FALSE(m_searchingThen[2]);
    EXPECT_EQ(m_model->CountText(), "6 hits");
}

TEST_P(CatalogWindowModelTest, ANewerSearchSupersedesTheOneStillRunning) {
    CatalogWindowModel::Options options;
    options.search.firstBatch = 1;
    Open(options);
    // The first search is held at its first hit, its worker busy; the second
    // runs on another worker and is what the list shows.
    m_gui.HoldNext();
    m_model->SetText("家福");
    m_model->Search();
    ASSERT_TRUE(m_gui.PumpUntil([this] { return m_gui.Holding(); }));
    SearchAndWait("IMG");
    m_gui.Release();
    // The condition is never true, so this just runs the queue for 300 ms. That gives late hits of
    // the first search the time to turn up in the list, where the next check would see them. The
    // result is not looked at, since running out of time is what is meant to happen.
    m_gui.PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Shown(), std::vector<std::string>{"相机卡/IMG_0001.JPG"});
    EXPECT_EQ(m_model->CountText(), "1 hit");
}

TEST_P(CatalogWindowModelTest, StopSearchKeepsTheHitsAndDeliversNothingMore) {
    CatalogWindowModel::Options options;
    options.search.firstBatch = 1;
    Open(options);
    m_gui.HoldNext();
    m_model->SetText("家福");
    m_model->Search();
    ASSERT_TRUE(m_gui.PumpUntil([this] { return m_gui.Holding(); }));
    // Stopping before the release is what puts the second of the two hits after the stop. The
    // other way round, the worker could deliver it first.
    m_model->StopSearch();
    m_gui.Release();
    m_gui.PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    // The first hit had come; the second, found after the stop, does not.
    EXPECT_EQ(m_model->Hits().size(), 1u);
    EXPECT_FALSE(m_model->Searching());
    EXPECT_EQ(m_model->CountText(), "1 hit (search stopped)");
}

TEST_P(CatalogWindowModelTest, KeepsTheFirstHitsWhenThereAreTooMany) {
    CatalogWindowModel::Options options;
    // Six files match, so the limit of 2 is really passed and the line must say that there are
    // more.
    options.search.maxHits = 2;
    Open(options);
    CatalogFilters files;
    files.type = CatalogTypeFilter::files;
    SearchAndWait("", files);
    EXPECT_EQ(m_model->Hits().size(), 2u);
    EXPECT_EQ(m_model->CountText(),
              "More than 2 hits: the first 2 are shown; type more of the name");
}

// The window must answer while a drive is added: a search during the add
// sees the catalog as it was, and Stop leaves it so.
TEST_P(CatalogWindowModelTest, AddDriveReportsProgressAndStops) {
    Open();
    const std::string third = m_tmp / "第三盘";
    // One file in each of 40 folders, so the add has plenty to report, and its closing text must
    // count 40 of each: the drive's own folder is not among them.
    for (int i = 0; i < 40; ++i)
        MakeDatedFile(third + "/文件夹" + std::to_string(i) + "/照片" + std::to_string(i) + ".jpg",
                      10, kBase);
    // Holds the worker of the add at a post, so the job cannot finish while the test searches and
    // then stops it.
    m_gui.HoldNext();
    ASSERT_TRUE(m_model->AddDrive(third, std::string("第三盘")));
    EXPECT_TRUE(m_model->Job().stopShown);
    EXPECT_FALSE(m_model->AddDrive(third)) << "one job at a time";
    // Waits for the text as well as the hold, since the progress shown is checked right after.
    ASSERT_TRUE(m_gui.PumpUntil([this] {
        return m_gui.Holding() && m_model->Job().text.find("folder") != std::string::npos;
    }));
    EXPECT_EQ(m_model->Job().text.rfind("Adding " + third + ": ", 0), 0u) << m_model->Job().text;
    EXPECT_FALSE(m_model->Job().percent) << "an add cannot tell how far it is";
    // Runs to its end while the add is held, and finds the two files of the old drives and nothing
    // of the third.
    SearchAndWait("家福");
    EXPECT_EQ(m_model->Hits().size(), 2u);
    EXPECT_TRUE(m_model->JobRunning());
    m_model->StopJob();
    // The button goes dead as soon as the stop is asked for, while the job itself still runs until
    // its worker notices.
    EXPECT_FALSE(m_model->Job().stopEnabled);
    m_gui.Release();
    WaitForJob();
    EXPECT_TRUE(m_model->Job().failed);
    // A stopped job counts as failed too. The second flag tells it from a job that failed by
    // itself, as in the test of a folder that is not there.
    EXPECT_TRUE(m_model->Job().stopped);
    EXPECT_NE(m_model->Job().text.find("stopped; the catalog is as it was"), std::string::npos)
        << m_model->Job().text;
    EXPECT_EQ(m_model->Drives().size(), 2u);

    // Adding the same folder under the same label must now work, which shows that the stopped add
    // left nothing behind in its way.
    ASSERT_TRUE(m_model->AddDrive(third, std::string("第三盘")));
    WaitForJob();
    EXPECT_FALSE(m_model->Job().failed) << m_model->Job().text;
    EXPECT_EQ(m_model->Job().text, "Adding " + third + ": done, 40 folders, 40 files");
    ASSERT_EQ(m_model->Drives().size(), 3u);
    // Matches one file only: 照片17.jpg has a 1 before the 7, the numbers end at 39, and the folders
    // are called 文件夹.
    SearchAndWait("照片7");
    EXPECT_EQ(ShownSet(), (std::multiset<std::string>{"第三盘/照片7.jpg"}));
}

TEST_P(CatalogWindowModelTest, AddOfWhatIsNoFolderSaysWhy) {
    Open();
    // The call succeeds although the folder is missing, as it only starts the job. The worker
    // finds the error, and it comes back as the job's result.
    ASSERT_TRUE(m_model->AddDrive(m_tmp / "没有"));
    WaitForJob();
    EXPECT_TRUE(m_model->Job().failed);
    EXPECT_FALSE(m_model->Job().stopped);
    // The path stands there twice: once in the job's own prefix and once in the error, which names
    // what it could not list.
    EXPECT_EQ(m_model->Job().text, "Adding " + (m_tmp / "没有") + ": " + (m_tmp / "没有") +
                                       ": not a folder that can be listed");
    EXPECT_EQ(m_model->Drives().size(), 2u);
}

TEST_P(CatalogWindowModelTest, UpdateTellsHowFarItIsAndWhatChanged) {
    Open();
    SearchAndWait("新");
    EXPECT_EQ(ShownSet(), (std::multiset<std::string>{"备份盘/新建文件夹"}));
    MakeDatedFile(m_backup + "/文档/新.txt", 3, kBase);
    ASSERT_TRUE(m_model->UpdateDrive(DriveId("备份盘")));
    // Right after the start, before a worker's report can have come in, the job already has a
    // percentage. An add has none at all.
    EXPECT_EQ(m_model->Job().percent, 0);
    WaitForJob();
    EXPECT_TRUE(m_percentSeen);
    EXPECT_FALSE(m_model->Job().failed) << m_model->Job().text;
    EXPECT_NE(m_model->Job().text.find("(1 added, 0 removed, 1 changed)"), std::string::npos)
        << m_model->Job().text;
    // The search shown is run again on the updated catalog.
    EXPECT_EQ(ShownSet(), (std::multiset<std::string>{"备份盘/新建文件夹", "备份盘/新.txt"}));
}

TEST_P(CatalogWindowModelTest, OpensAHitsFolderOrSaysWhichDriveToInsert) {
    Open();
    SearchAndWait("IMG");
    ASSERT_EQ(m_model->Hits().size(), 1u);
    const CatalogOpenAnswer present = m_model->OpenHit(0);
    EXPECT_TRUE(present.open) << present.message;
    EXPECT_EQ(present.folder, m_card + "/DCIM");
    // Moving the folder away stands in for unplugging the drive. The model learns of it only when
    // it reads the drives again.
    std::filesystem::rename(test::FsPath(m_card), test::FsPath(m_tmp / "card-away"));
    m_model->RefreshDrives();
    ASSERT_TRUE(m_gui.PumpUntil([this] { return !m_model->ReadingDrives(); }));
    EXPECT_FALSE(m_model->DriveById(DriveId("相机卡"))->online);
    EXPECT_TRUE(m_model->DriveById(DriveId("备份盘"))->online);
    const CatalogOpenAnswer away = m_model->OpenHit(0);
    EXPECT_FALSE(away.open);
    EXPECT_EQ(away.message.rfind("Insert the drive \"相机卡\" to open IMG_0001.JPG.\n", 0), 0u)
        << away.message;
    // The path comes from the catalog, so it can still be told while the drive is away.
    EXPECT_EQ(m_model->PathOf(0), m_card + "/DCIM/IMG_0001.JPG");
    // There is one hit, so 5 is past the end. The model must answer that there is nothing to open.
    EXPECT_FALSE(m_model->OpenHit(5).open);
}

TEST_P(CatalogWindowModelTest, ExportsTheHitsAsAListFileAndAPage) {
    Open();
    EXPECT_FALSE(m_model->ExportHits(m_tmp / "x.txt", CatalogExportKind::list))
        << "no search, nothing to export";
    SearchAndWait("家福");
    const std::string list = m_tmp / "清单.txt";
    ASSERT_TRUE(m_model->ExportHits(list, CatalogExportKind::list));
    WaitForJob();
    ASSERT_FALSE(m_model->Job().failed) << m_model->Job().text;
    std::string name;
    // The list file is written in GB18030 with CRLF line ends, so the name has to be encoded the
    // same way before it can be found there. The page further down is searched for the name in
    // UTF-8.
    AppendGb18030(name, "全家福.jpg");
    const std::string written = test::ReadFile(list);
    EXPECT_NE(written.find(name + "\r\n"), std::string::npos) << test::Hex(written);
    EXPECT_EQ(written.find("报告"), std::string::npos);
    const std::string page = m_tmp / "清单.html";
    ASSERT_TRUE(m_model->ExportHits(page, CatalogExportKind::html));
    WaitForJob();
    ASSERT_FALSE(m_model->Job().failed) << m_model->Job().text;
    const std::string html = test::ReadFile(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("全家福.jpg"), std::string::npos);
    // A folder that cannot be written: the message names it.
    ASSERT_TRUE(m_model->ExportHits(m_tmp / "没有/清单.txt", CatalogExportKind::list));
    WaitForJob();
    EXPECT_TRUE(m_model->Job().failed);
    EXPECT_NE(m_model->Job().text.find(m_tmp / "没有/清单.txt"), std::string::npos);
}

TEST_P(CatalogWindowModelTest, MapsADrivesSizesAndGoesDownAndUp) {
    Open();
    EXPECT_EQ(m_model->MapText(), "Choose a drive to see its folders by size");
    m_model->ShowMap(DriveId("备份盘"));
    // True as soon as ShowMap returns, since the sizes arrive only when the queue is pumped.
    EXPECT_TRUE(m_model->ReadingMap());
    EXPECT_EQ(m_model->MapText(), "Reading the sizes of \"备份盘\"...");
    ASSERT_TRUE(m_gui.PumpUntil([this] { return !m_model->ReadingMap(); }));
    // The tree belongs to the model. The pointer is used only up to the export, because after that
    // job the map is read again and has to be fetched anew.
    const CatalogSizeTree* map = m_model->Map();
    ASSERT_NE(map, nullptr) << m_model->MapText();
    EXPECT_EQ(map->At(map->Root()).size, 2400000u + 50000 + 5 * 1024 * 1024);
    std::vector<std::string> order;
    for (const std::size_t child : map->At(map->Root()).children)
        order.push_back(map->At(child).name);
    EXPECT_EQ(order, (std::vector<std::string>{"music", "照片", "文档", "空.txt"}));
    const std::size_t photos = map->At(map->Root()).children[1];
    EXPECT_EQ(map->At(photos).kind, CatalogFileKind::picture);
    const auto rects = LayoutMap(*map, m_model->MapFolder(), 400, 300);
    // A point 5 inside the rectangle's corner lies within 照片, and FolderAt turns it into the
    // folder to enter, as a click in the window would.
    const auto into = FolderAt(*map, rects, rects[1].x + 5, rects[1].y + 5);
    ASSERT_TRUE(into);
    m_model->EnterMapFolder(*into);
    EXPECT_EQ(m_model->MapFolder(), photos);
    // 2,400,000 / 1,048,576 is about 2.29, shown as 2.3MiB.
    EXPECT_EQ(m_model->MapText(), "备份盘 › 照片 – 2.3MiB");
    m_model->MapUp();
    EXPECT_EQ(m_model->MapFolder(), map->Root());
    m_model->MapUp();  // at the top: stays
    EXPECT_EQ(m_model->MapFolder(), map->Root());

    const std::string page = m_tmp / "地图.html";
    ASSERT_TRUE(m_model->ExportMap(page));
    WaitForJob();
    EXPECT_FALSE(m_model->Job().failed) << m_model->Job().text;
    const std::string html = test::ReadFile(page);
    EXPECT_NE(html.find("<title>备份盘</title>"), std::string::npos);
    EXPECT_NE(html.find("\"全家福.jpg\""), std::string::npos);
    // The map is read again after the job, for a drive that may have changed.
    ASSERT_TRUE(m_gui.PumpUntil([this] { return !m_model->ReadingMap(); }));
    EXPECT_NE(m_model->Map(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogWindowModelTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<const char*>& engine) {
                             // Ends each test's name with its engine and not with a number, so a
                             // failure tells at once which one it was.
                             return std::string(engine.param);
                         });

TEST(CatalogWindowModel, SearchOfTheTextAndFilters) {
    CatalogFilters filters;
    // Without text or filters there is no search at all, which differs from a search that finds
    // nothing. Blanks and tabs are trimmed first, so they count as no text.
    EXPECT_FALSE(SearchOf("", filters, kNow));
    EXPECT_FALSE(SearchOf(" \t", filters, kNow));
    const auto text = SearchOf(" 全家 ", filters, kNow);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "全家");
    EXPECT_FALSE(text->glob);
    // A * or a ? anywhere makes the text a pattern; other text is looked for as a part of the
    // name.
    EXPECT_TRUE(SearchOf("IMG_*.JPG", filters, kNow)->glob);
    EXPECT_TRUE(SearchOf("IMG_?", filters, kNow)->glob);
    filters.size = CatalogSizeFilter::from100Mto1G;
    filters.date = CatalogDateFilter::pastMonth;
    const auto sized = SearchOf("", filters, kNow);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->minSize, 100u * 1024 * 1024);
    // Both limits are included in the range, so the upper one stops a byte short of 1 GiB:
    // 104,857,600 to 1,073,741,823. A file of exactly 1 GiB is not in it.
    EXPECT_EQ(sized->maxSize, 1024u * 1024 * 1024 - 1);
    EXPECT_EQ(sized->newer, kNow - 30 * kDay);
    EXPECT_EQ(sized->folders, false) << "a size is a file's";
    filters.type = CatalogTypeFilter::folders;
    const auto folders = SearchOf("", filters, kNow);
    EXPECT_EQ(folders->folders, true);
    // The size filter is still set here, but a search for folders drops it, as sizes are a matter
    // of files.
    EXPECT_FALSE(folders->minSize);
    EXPECT_EQ(SizeFilterTexts().size(), 6u);
    EXPECT_EQ(DateFilterTexts().size(), 6u);
    EXPECT_EQ(TypeFilterTexts().size(), 9u);
}

TEST(CatalogWindowModel, TextsOfCellsAndDrives) {
    DriveRecord drive;
    // The suffix makes the product 64 bits wide. 252 GiB is 270,582,939,648 bytes, more than an
    // int can hold.
    drive.size = 252ull * 1024 * 1024 * 1024;
    drive.folders = 5;
    drive.files = 4;
    EXPECT_EQ(CatalogWindowModel::DriveSizeText(drive), "252GiB, 5 folders, 4 files");
    drive.size = 512;
    drive.folders = 1;
    drive.files = 1;
    EXPECT_EQ(CatalogWindowModel::DriveSizeText(drive), "512 bytes, 1 folder, 1 file");
    // An unknown size is left out of the text altogether, and no 0 is shown in its place.
    drive.size.reset();
    drive.files = 12345;
    EXPECT_EQ(CatalogWindowModel::DriveSizeText(drive), "1 folder, 12,345 files");

    CatalogHitRow hit;
    hit.name = "照片";
    hit.isFolder = true;
    // The folder's entry does have a size, yet its cell stays empty. The ? further down is kept
    // for a file whose size is not known.
    hit.size = 4096;
    EXPECT_EQ(CatalogWindowModel::CellText(hit, CatalogColumn::size), "") << "a folder's own size";
    hit.isFolder = false;
    hit.size.reset();
    EXPECT_EQ(CatalogWindowModel::CellText(hit, CatalogColumn::size), "?");
    EXPECT_EQ(CatalogWindowModel::CellText(hit, CatalogColumn::date), "?");
    EXPECT_EQ(CatalogWindowModel::CellText(hit, CatalogColumn::name), "照片");
}

}  // namespace
}  // namespace folvex
