// The Windows enumeration with read-ahead, in the process: the walk's work
// on each folder (its lines) runs where the folder is read, on the pool's
// threads, and gives the bytes of a walk that makes every line itself; a
// failed FindFirstFileExW or FindNextFileW is met where a walk on one
// thread meets it. Chinese names in every path; run in code page 936.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "job/ListJob.h"
#include "platform/FileException.h"
#include "platform/FileFind.h"
#include "platform/win32/WinFindCalls.h"
#include "platform/win32/WinText.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;
using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

// `text` with the brackets of folder lines square, as Work::marked makes
// lines: of the same length, and no other line of the list holds one (nor
// does a byte of a GB18030 or UTF-8 character).
std::string Marked(std::string text) {
    for (char& c : text) {
        if (c == '<') c = '[';
        if (c == '>') c = ']';
    }
    return text;
}

std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1;
    return t;
}

// What the source does with the walk's work on each folder.
enum class Work {
    none,  // takes none: the walk makes every folder's lines itself
    made,  // does it where the folder is read
    // does it, and marks the lines it made (Marked), so that the list shows
    // which lines came from a piece
    marked,
};

// The disk on `threads` threads, counting the work it does for the walk:
// how many folders it made the lines of, and how many of those on another
// thread than the walk's.
class CountingSource : public FolderSource {
  public:
    CountingSource(unsigned threads, bool statuses, Work work)
        : m_disk(DiskOptions(threads, statuses)), m_work(work) {}

    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override {
        m_walkThread = std::this_thread::get_id();
        return Opened(m_disk.FindFile(folder));
    }
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override {
        return Opened(m_disk.FindFileBelow(parent));
    }
    std::unique_ptr<CFileFind> FindFileAside(const CFileFind& parent) override {
        return Opened(m_disk.FindFileAside(parent));
    }
    void SetWalkFilter(std::function<bool(std::string_view, int)> enters) override {
        m_disk.SetWalkFilter(std::move(enters));
    }
    void SetWalkOrder(WalkOrder order) override { m_disk.SetWalkOrder(std::move(order)); }
    void SetFolderWork(FolderWork work) override {
        m_workAsked = static_cast<bool>(work);
        if (m_work == Work::none || !work) {
            m_disk.SetFolderWork({});
            return;
        }
        m_disk.SetFolderWork([this, work](const CFileFind& folder, const FolderPiece* parent,
                                          std::size_t index, std::string_view name)
                                 -> std::unique_ptr<const FolderPiece> {
            ++m_worked;
            if (std::this_thread::get_id() != m_walkThread) ++m_workedAhead;
            std::unique_ptr<const FolderPiece> piece = work(folder, parent, index, name);
            if (m_work != Work::marked || !piece) return piece;
            auto marked = std::make_unique<FolderPiece>(*piece);
            marked->bytes = Marked(marked->bytes);
            return marked;
        });
    }

    bool WorkAsked() const { return m_workAsked; }
    int Opens() const { return m_opened; }
    int Worked() const { return m_worked.load(); }
    int WorkedAhead() const { return m_workedAhead.load(); }

  private:
    static DiskFolderSource::Options DiskOptions(unsigned threads, bool statuses) {
        DiskFolderSource::Options options;
        options.threads = threads;
        options.statuses = statuses;
        return options;
    }
    std::unique_ptr<CFileFind> Opened(std::unique_ptr<CFileFind> find) {
        if (find) ++m_opened;
        for (const RefusedFolder& refused : m_disk.TakeRefused())
            NotRead(refused.osError, refused.path);
        return find;
    }

    DiskFolderSource m_disk;
    const Work m_work;
    bool m_workAsked = false;
    int m_opened = 0;
    std::thread::id m_walkThread;
    std::atomic<int> m_worked{0};
    std::atomic<int> m_workedAhead{0};
};

// A tree below 测试\树 ("test\tree"): four folders of four, of three, three
// files of different sizes in each, ASCII names of both cases among them.
class WinFolderReadTest : public ::testing::Test {
  protected:
    void SetUp() override { Fill(tree, 0); }

    void Fill(const std::string& folder, int depth) {
        static const char* const kFolders[] = {"文档", "Abc照片", "abd资料", "音乐"};
        static const char* const kFiles[] = {"说明.txt", "图片.JPG", "Readme.txt"};
        MakeFolder(folder);
        for (int i = 0; i < 3; ++i) {
            WriteFile(folder + "\\" + kFiles[i],
                      std::string(static_cast<std::size_t>(3 * m_files + i), 'x'));
            ++m_files;
        }
        if (depth == 3) return;
        for (int i = 0; i < (depth < 2 ? 4 : 3); ++i)
            Fill(folder + "\\" + kFolders[i] + std::to_string(depth), depth + 1);
    }

    // The job over the tree into 清单.txt, with `source`; the list file's
    // bytes in `written`.
    ListJobResult List(ListRequest job, FolderSource& source, std::string& written,
                       const std::function<void(const WalkProgress&)>& pump = {}) const {
        const std::string list = base + "\\清单.txt";
        job.folders = {{tree, {}}};
        job.output = ListDestination::File(list);
        ListJobHooks hooks;
        hooks.source = &source;
        hooks.now = FixedTime;
        hooks.pump = pump;
        const ListJobResult result = WriteTreeList(job, hooks);
        written = ReadFile(list);
        return result;
    }

    test::TempDir dir;
    const std::string base = dir / "测试";
    const std::string tree = base + "\\树";
    int m_files = 0;
};

// The text list's lines are made on the reading threads, in every mode,
// order and depth, and are the bytes the walk makes itself: every folder
// the walk opens has its lines from the enumeration's work (on the pool's
// threads as soon as there is a pool), and the walk writes them (marked,
// they show in the list). The Windows enumeration gave no pieces, and the
// walk's thread made every folder's lines.
TEST_F(WinFolderReadTest, TheReadingThreadsMakeEveryFoldersLines) {
    const auto request = [](auto change) {
        ListRequest job;
        job.rule = AllEntriesRule{};
        change(job);
        return job;
    };
    const struct {
        const char* name;
        ListRequest job;
    } rows[] = {
        {"all dirs and files", request([](ListRequest&) {})},
        {"dirs only", request([](ListRequest& job) { job.rule = FoldersOnlyRule{}; })},
        {"a rule", request([](ListRequest& job) {
             job.rule = ExtensionRule{"规则", {"txt"}};
         })},
        {"two levels", request([](ListRequest& job) { job.levels = 2; })},
        {"by size, reversed", request([](ListRequest& job) {
             job.walk.order = EntryOrder::size;
             job.walk.reverse = true;
         })},
        {"folders first, by version", request([](ListRequest& job) {
             job.walk.order = EntryOrder::version;
             job.walk.groups = EntryGroups::foldersFirst;
         })},
        {"ignored folders", request([](ListRequest& job) { job.walk.ignoreGlobs = "文档*"; })},
        {"UTF-8, LF", request([](ListRequest& job) {
             job.format.charset = ListCharset::utf8;
             job.format.crlf = false;
         })},
    };
    for (const auto& row : rows) {
        const bool statuses = row.job.walk.order == EntryOrder::size;
        std::string expected;
        {
            CountingSource walkMakes(1, statuses, Work::none);
            ASSERT_TRUE(List(row.job, walkMakes, expected).Succeeded()) << row.name;
            ASSERT_TRUE(walkMakes.WorkAsked()) << row.name;
        }
        ASSERT_NE(Marked(expected), expected) << row.name;
        for (const Work work : {Work::made, Work::marked}) {
            for (const unsigned threads : {1u, 2u, 8u}) {
                CountingSource source(threads, statuses, work);
                // The walk waits at its first folder below the listed one
                // until the pool has made one folder's lines (or ten seconds
                // pass), so that the pool's threads are sure to have some.
                bool waited = false;
                const auto pump = [&](const WalkProgress& progress) {
                    if (threads == 1 || waited || progress.folders == 0) return;
                    waited = true;
                    for (int i = 0; i < 1000 && source.WorkedAhead() == 0; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                };
                std::string written;
                const ListJobResult result = List(row.job, source, written, pump);
                const std::string at = std::string(row.name) +
                                       (work == Work::marked ? ", marked" : "") + " at " +
                                       std::to_string(threads) + " threads";
                ASSERT_TRUE(result.Succeeded()) << at;
                EXPECT_EQ(Hex(written), Hex(work == Work::marked ? Marked(expected) : expected))
                    << at;
                EXPECT_GT(source.Opens(), 1) << at;
                EXPECT_EQ(source.Worked(), source.Opens()) << at;
                if (threads == 1) {
                    EXPECT_EQ(source.WorkedAhead(), 0) << at;
                } else {
                    EXPECT_GT(source.WorkedAhead(), 0) << at;
                }
            }
        }
    }
}

// The folder whose reads fail, below the tree: the third folder in the
// last folder of the tree, read ahead long before the walk gets there.
const char* const kFailing = "\\音乐0\\文档1";

// Which call fails, and how.
struct FindFault {
    bool atFirst = true;  // FindFirstFileExW; else the first FindNextFileW
    DWORD code = 0;
};
FindFault g_fault;
// The failing folder's reads begun, on any thread.
std::atomic<int> g_failingReads{0};
// The enumeration of the failing folder, while FindNextFileW is to fail.
std::atomic<HANDLE> g_failingFind{nullptr};

bool FailsFor(LPCWSTR pattern) {
    const std::wstring_view path = pattern;
    static const std::wstring end = Utf8ToWide(kFailing) + L"\\*.*";
    return path.ends_with(end);
}

HANDLE WINAPI FaultyFindFirst(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                              FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
    const bool fails = FailsFor(pattern);
    if (fails) ++g_failingReads;
    if (fails && g_fault.atFirst) {
        ::SetLastError(g_fault.code);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE find = HostFindCalls().findFirst(pattern, level, data, search, filter, flags);
    if (fails && find != INVALID_HANDLE_VALUE) g_failingFind.store(find);
    return find;
}

BOOL WINAPI FaultyFindNext(HANDLE find, LPWIN32_FIND_DATAW data) {
    HANDLE failing = find;
    // Once: the handle's value may come again for another folder.
    if (!g_failingFind.compare_exchange_strong(failing, nullptr))
        return HostFindCalls().findNext(find, data);
    ::SetLastError(g_fault.code);
    return FALSE;
}

// Makes the call of `fault` fail for as long as it lives, on every thread
// that reads folders: each read of the folder fails, the pool's and the
// walk's own.
class FaultyFindCalls {
  public:
    explicit FaultyFindCalls(const FindFault& fault) {
        g_fault = fault;
        g_failingReads.store(0);
        FolderFindCalls() = {FaultyFindFirst, FaultyFindNext};
    }
    ~FaultyFindCalls() {
        FolderFindCalls() = HostFindCalls();
        g_failingFind.store(nullptr);
    }
    FaultyFindCalls(const FaultyFindCalls&) = delete;
    FaultyFindCalls& operator=(const FaultyFindCalls&) = delete;
};

// A folder deep in the tree whose read fails, met by the pool before the
// walk gets there: at every thread count the job ends (or goes on) as on
// one thread, with the same bytes, the same outcome, cause and folder, and
// the same counts. A failure of FindNextFileW listed the folder with the
// entries read up to it, and one of FindFirstFileExW other than a refusal
// listed it as empty, without a word.
TEST_F(WinFolderReadTest, AFailedReadIsMetWhereOneThreadMeetsIt) {
    const std::string failing = tree + kFailing;
    enum class Then {
        fails,        // the job ends before the folder's line
        refused,      // named, listed with nothing below it
        listedEmpty,  // listed with nothing below it, without a word
        endsThere,    // the read ends where it ended, and is not a failure
    };
    const struct {
        const char* name;
        FindFault fault;
        Then then;
        int cause;  // when it fails
    } rows[] = {
        {"an I/O error mid-read", {false, ERROR_IO_DEVICE}, Then::fails, causeHardIO},
        {"a bad sector at the start", {true, ERROR_CRC}, Then::fails, causeHardIO},
        {"no memory mid-read", {false, ERROR_NOT_ENOUGH_MEMORY}, Then::fails, causeOutOfMemory},
        {"no memory at the start", {true, ERROR_OUTOFMEMORY}, Then::fails, causeOutOfMemory},
        {"no handle left", {true, ERROR_TOO_MANY_OPEN_FILES}, Then::fails, causeTooManyOpenFiles},
        {"an unknown failure mid-read", {false, ERROR_INVALID_FUNCTION}, Then::fails, causeHardIO},
        {"refused mid-read", {false, ERROR_ACCESS_DENIED}, Then::refused, 0},
        {"held by another program", {true, ERROR_SHARING_VIOLATION}, Then::refused, 0},
        {"gone before its read", {true, ERROR_PATH_NOT_FOUND}, Then::listedEmpty, 0},
        {"gone mid-read", {false, ERROR_FILE_NOT_FOUND}, Then::endsThere, 0},
    };
    ListRequest job;
    job.rule = AllEntriesRule{};
    // ├<文档1> in the last folder's column.
    const std::string line =
        "  \t\xA9\xC0<\xCE\xC4\xB5\xB5"
        "1>\r\n";
    for (const auto& row : rows) {
        std::string expected;
        ListJobResult serial;
        for (const unsigned threads : {1u, 2u, 8u}) {
            const FaultyFindCalls faults(row.fault);
            CountingSource source(threads, false, Work::made);
            // The walk waits at its first folder below the listed one until
            // the pool has begun to read the failing folder (or ten seconds
            // pass).
            bool waited = false;
            const auto pump = [&](const WalkProgress& progress) {
                if (threads == 1 || waited || progress.folders == 0) return;
                waited = true;
                for (int i = 0; i < 1000 && g_failingReads.load() == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            };
            std::string written;
            const ListJobResult result = List(job, source, written, pump);
            const std::string at = std::string(row.name) + " at " + std::to_string(threads);
            // Read once by the walk alone; with a pool, a failed read by the
            // pool and again by the walk (and once more after the pool is
            // stopped, for a shortage).
            if (threads == 1 || row.then == Then::endsThere) {
                EXPECT_EQ(g_failingReads.load(), 1) << at;
            } else {
                EXPECT_GE(g_failingReads.load(), 2) << at;
            }
            switch (row.then) {
                case Then::fails:
                    ASSERT_EQ(result.outcome, ListJobResult::failedAfterOpen) << at;
                    EXPECT_EQ(result.cause, row.cause) << at;
                    EXPECT_EQ(result.filePath, failing) << at;
                    // The lines before the folder's own are written: the
                    // line of the folder it lies in, └<音乐0>, not its own.
                    EXPECT_NE(written.find("\xA9\xB8<\xD2\xF4\xC0\xD6"
                                           "0>\r\n"),
                              std::string::npos)
                        << at << ": " << written;
                    EXPECT_EQ(written.find(line), std::string::npos) << at << ": " << written;
                    break;
                case Then::refused:
                    ASSERT_TRUE(result.Succeeded()) << at;
                    EXPECT_EQ(result.unreadableFolders, std::vector<std::string>{failing}) << at;
                    break;
                case Then::listedEmpty:
                case Then::endsThere:
                    ASSERT_TRUE(result.Succeeded()) << at;
                    EXPECT_TRUE(result.unreadableFolders.empty()) << at;
                    break;
            }
            if (row.then != Then::fails) {
                // Listed with nothing below it: its sibling ├说明.txt follows.
                EXPECT_NE(written.find(line + "  \t\xA9\xC0\xCB\xB5\xC3\xF7.txt\r\n"),
                          std::string::npos)
                    << at << ": " << written;
            }
            if (threads == 1) {
                expected = written;
                serial = result;
                continue;
            }
            EXPECT_EQ(Hex(written), Hex(expected)) << at;
            EXPECT_EQ(result.progress.folders, serial.progress.folders) << at;
            EXPECT_EQ(result.progress.files, serial.progress.files) << at;
            EXPECT_EQ(result.progress.unreadable, serial.progress.unreadable) << at;
        }
    }
}

}  // namespace
}  // namespace folvex
