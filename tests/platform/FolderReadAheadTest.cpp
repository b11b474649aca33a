// The disk enumeration reading folders ahead on several threads: the list
// is the one the walk writes when it reads every folder itself, in every
// mode and under every filter, with links, odd names, tight limits and
// failures. ./dev test also runs these under ThreadSanitizer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include "job/ListJob.h"
#include "platform/FileException.h"
#include "platform/FileFind.h"
#include "platform/NameOrder.h"
#include "platform/posix/DiskFolder.h"
#include "platform/posix/PosixFileCalls.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"
#include "walk/NameGlob.h"
#include "walk/TreeWalk.h"

namespace folvex {
namespace {

using test::Hex;
using test::MakeFolder;
using test::Node;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct Request {
    int mode = 0;
    std::vector<std::string> extensions;
    int levelMode = 0;
    int levels = 0;
    std::string ignoreGlobs;  // -I
    std::string globs;        // -P, for mode 3
    std::optional<std::size_t> fileLimit;
    bool followLinks = false;
    std::size_t aheadFolders = 64;
    std::size_t aheadBytes = std::size_t{4} << 20;
    std::function<void(const WalkProgress&)> pump;
    EntryOrder order = EntryOrder::window;
    bool reverse = false;
    EntryGroups groups = EntryGroups::mixed;
};

std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1;
    return t;
}

ListJobResult List(const std::string& folder, const std::string& listPath, unsigned threads,
                   const Request& request = {}) {
    DiskFolderSource::Options options;
    options.threads = threads;
    options.followLinks = request.followLinks;
    options.aheadFolders = request.aheadFolders;
    options.aheadBytes = request.aheadBytes;
    // As the job asks for its own source: an order by size or time reads
    // the statuses with the folders.
    options.statuses = request.order == EntryOrder::size || request.order == EntryOrder::mtime ||
                       request.order == EntryOrder::ctime;
    DiskFolderSource source(options);
    ListJobHooks hooks;
    hooks.source = &source;
    hooks.now = FixedTime;
    hooks.pump = request.pump;
    ListRequest job;
    job.folders = {{folder, {}}};
    job.output = ListDestination::File(listPath);
    job.rule = request.mode == 0   ? ListRule(AllEntriesRule{})
               : request.mode == 1 ? ListRule(FoldersOnlyRule{})
               : request.mode == 3 ? ListRule(GlobRule{"rule", request.globs})
                                   : ListRule(ExtensionRule{"rule", request.extensions});
    SetLevelsFromMode(job, request.levelMode, request.levels);
    job.walk.ignoreGlobs = request.ignoreGlobs;
    job.walk.order = request.order;
    job.walk.reverse = request.reverse;
    job.walk.groups = request.groups;
    job.walk.fileLimit = request.fileLimit;
    return WriteTreeList(job, hooks);
}

// The tree lines of a list file: what follows the five header lines.
std::string TreeLines(const std::string& list) {
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line) at = list.find('\n', at) + 1;
    return list.substr(at);
}

class ReadAheadTest : public ::testing::TestWithParam<unsigned> {
  protected:
    // The list with read-ahead on GetParam() threads, checked to be the
    // serial walk's list byte for byte.
    std::string ListBoth(const std::string& folder, const Request& request = {}) {
        const std::string serialPath = dir / "serial.txt";
        const std::string threadedPath = dir / "threaded.txt";
        EXPECT_TRUE(List(folder, serialPath, 1, request).Succeeded());
        EXPECT_TRUE(List(folder, threadedPath, GetParam(), request).Succeeded());
        const std::string serial = ReadFile(serialPath);
        const std::string threaded = ReadFile(threadedPath);
        EXPECT_EQ(threaded, serial) << "threaded: " << Hex(threaded) << "\nserial: " << Hex(serial);
        return TreeLines(threaded);
    }

    TempDir dir;
};

TEST_P(ReadAheadTest, GeneratedTreesFollowTheGlyphRulesInEveryModeAndDepth) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        Node tree = test::GenerateTree(seed, {6, 9, 0.4, {"txt", "h", "TXT", ""}});
        test::SortLikeDisk(tree);
        const std::string root = dir / ("root" + std::to_string(seed));
        MakeFolder(root);
        test::WriteTree(tree, root);
        for (int mode = 0; mode <= 2; ++mode) {
            for (const int levels : {0, 1, 3}) {
                Request request;
                request.mode = mode;
                request.extensions = {"txt"};
                request.levelMode = levels > 0 ? 1 : 0;
                request.levels = levels;
                ASSERT_EQ(ListBoth(root, request),
                          test::ExpectedTreeLines(tree, mode, request.extensions, request.levelMode,
                                                  levels))
                    << "seed " << seed << " mode " << mode << " levels " << levels;
            }
        }
    }
}

// Limits that leave room for one folder ahead, or none beyond its bytes,
// and globs that leave whole subtrees out: what is read ahead and what the
// walk asks for part ways, and the list must not notice.
TEST_P(ReadAheadTest, TightLimitsAndIgnoredSubtreesGiveTheSameList) {
    Node tree = test::GenerateTree(17, {7, 10, 0.45, {"txt", "c"}});
    test::SortLikeDisk(tree);
    MakeFolder(dir / "root");
    test::WriteTree(tree, dir / "root");
    struct Limits {
        std::size_t folders, bytes;
    };
    for (const Limits limits : {Limits{1, 1}, Limits{2, 64}, Limits{64, 4 << 20}}) {
        for (const char* ignore : {"", "d1*|d5*|*.c"}) {
            Request request;
            request.ignoreGlobs = ignore;
            request.aheadFolders = limits.folders;
            request.aheadBytes = limits.bytes;
            const std::string lines = ListBoth(dir / "root", request);
            if (request.ignoreGlobs.empty()) {
                EXPECT_EQ(lines, test::ExpectedTreeLines(tree, 0, {}, 0, 0));
            } else {
                EXPECT_EQ(lines.find("<d1"), std::string::npos);
            }
        }
    }
}

TEST_P(ReadAheadTest, LinksLoopsAndOddNames) {
    MakeFolder(dir / "root/a/b/c");
    WriteFile(dir / "root/a/b/c/f", "");
    ::symlink("../..", (dir / "root/a/b/c/up").c_str());
    ::symlink("a", (dir / "root/link-to-a").c_str());
    ::symlink("nowhere", (dir / "root/broken").c_str());
    for (const char* name : {"line\nfeed", "bad\xFF\xFEutf8", "caf\xC3\xA9", "\xE4\xB8\xAD"}) {
        MakeFolder(dir / ("root/" + std::string(name)));
        WriteFile(dir / ("root/" + std::string(name) + "/inside"), "");
    }
    for (const bool follow : {false, true}) {
        Request request;
        request.followLinks = follow;
        const std::string lines = ListBoth(dir / "root", request);
        // Followed, the link to a is entered (a second b, c and up), and up
        // leads back to a folder on the path: listed, not entered.
        const auto count = [&lines](const std::string& text) {
            std::size_t n = 0;
            for (auto at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("<b>"), follow ? 2u : 1u) << Hex(lines);
        EXPECT_EQ(count("<up>"), follow ? 2u : 1u) << Hex(lines);
        EXPECT_NE(lines.find("line\\x0Afeed"), std::string::npos);
        EXPECT_NE(lines.find("bad\\xFF\\xFEutf8"), std::string::npos);
    }
}

// A folder removed after it was read ahead is listed as it was read; one
// removed before it was read is listed without contents. The job succeeds.
TEST_P(ReadAheadTest, AFolderRemovedDuringTheWalkIsListedAsItWasRead) {
    MakeFolder(dir / "root/a");
    MakeFolder(dir / "root/z/deeper");
    WriteFile(dir / "root/z/file", "");
    WriteFile(dir / "root/z/deeper/file", "");
    const std::string full = ListBoth(dir / "root");
    int pumps = 0;
    Request request;
    request.pump = [&](const WalkProgress&) {
        // Entering a: z is next, and may have been read already.
        // Moved out of the tree at once, so that no read sees it half
        // removed.
        if (++pumps == 2) std::filesystem::rename(dir / "root/z", dir / "away");
    };
    const auto result = List(dir / "root", dir / "gone.txt", GetParam(), request);
    ASSERT_TRUE(result.Succeeded());
    const std::string lines = TreeLines(ReadFile(dir / "gone.txt"));
    // z read ahead with or without deeper, or not read ahead at all.
    const std::string zAsRead =
        "\xA9\xC0<a>\r\n\xA9\xB8<z>\r\n  \t\xA9\xC0<deeper>\r\n  \t\xA9\xB8"
        "file\r\n";
    const std::string withoutContents = "\xA9\xC0<a>\r\n\xA9\xB8<z>\r\n";
    EXPECT_TRUE(lines == full || lines == zAsRead || lines == withoutContents) << Hex(lines);
}

// Under a descriptor limit the job ends as the serial walk ends it: the same
// outcome, cause, folder and bytes. Descriptors the read-ahead holds never
// make a walk fail that would have succeeded.
TEST_P(ReadAheadTest, DescriptorLimitsEndTheJobWhereTheSerialWalkEndsIt) {
    // Twelve levels, each with folders beside the one that goes on, so that
    // there is plenty to read ahead at every depth.
    std::string level = dir / "root";
    for (int depth = 0; depth < 12; ++depth) {
        for (const char* side : {"a", "b", "e", "f"}) {
            MakeFolder(level + "/" + side + "/inner");
            WriteFile(level + "/" + side + "/inner/x", "");
        }
        level += "/d";
        MakeFolder(level);
    }
    // In a child: the limit, the job, and the outcome as its exit status.
    const auto run = [this](unsigned threads, int limit, const std::string& listPath) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const struct rlimit rl { static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) };
            ::setrlimit(RLIMIT_NOFILE, &rl);
            const auto result = List(dir / "root", listPath, threads);
            std::FILE* note = std::fopen((listPath + ".path").c_str(), "w");
            if (note != nullptr) {
                std::fputs(result.filePath.c_str(), note);
                std::fclose(note);
            }
            ::_exit(result.Succeeded() ? 0 : 10 + result.cause);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Unlimited first, in this process: the children inherit the
    // sanitizers' type checks of the pool's threads, which would need
    // descriptors of their own.
    ListBoth(dir / "root");
    bool sawFailure = false;
    bool sawSuccess = false;
    // Wide enough for both outcomes also when the test's runner leaves a
    // few descriptors of its own open, which take slots below the limit.
    for (int limit = 4; limit <= 48; limit += 2) {
        const int serial = run(1, limit, dir / "serial.txt");
        const int threaded = run(GetParam(), limit, dir / "threaded.txt");
        EXPECT_EQ(threaded, serial) << "limit " << limit;
        EXPECT_EQ(ReadFile(dir / "threaded.txt"), ReadFile(dir / "serial.txt"))
            << "limit " << limit;
        EXPECT_EQ(ReadFile(dir / "threaded.txt.path"), ReadFile(dir / "serial.txt.path"));
        sawFailure |= serial == 10 + causeTooManyOpenFiles;
        sawSuccess |= serial == 0;
    }
    EXPECT_TRUE(sawFailure && sawSuccess) << "the limits must cover both outcomes";
}

// Every entry's size and time as the walk sees them, line by line, and as
// lstat tells them.
void CollectStatuses(DiskFolderSource& source, CFileFind& find, const std::string& path,
                     std::string& seen, std::string& told) {
    for (std::size_t i = 0; i < find.GetCount(); ++i) {
        find.FindNextFile();
        const std::string name(find.GetFileName());
        const std::string entryPath = path + "/" + name;
        FileStatus status;
        if (find.GetStatus(status))
            seen += entryPath + " " + std::to_string(status.size) + " " +
                    std::to_string(status.mtime) + "\n";
        struct stat st {};
        if (::lstat(entryPath.c_str(), &st) == 0)
            told += entryPath + " " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_mtime) + "\n";
        if (find.IsDirectory()) {
            if (auto below = source.FindFileBelow(find))
                CollectStatuses(source, *below, entryPath, seen, told);
        }
    }
}

// Sizes and times read with each folder, on the read-ahead's threads, are
// the entries' own, a link's its own and not its target's; the same as when
// each is asked for as its line is written.
TEST_P(ReadAheadTest, StatusesReadWithTheFoldersAreTheEntriesOwn) {
    const std::string root = dir / "root";
    for (int folder = 0; folder < 6; ++folder) {
        const std::string sub = root + "/f" + std::to_string(folder);
        MakeFolder(sub + "/inner");
        for (int file = 0; file <= folder; ++file) {
            const std::string filePath = sub + "/file" + std::to_string(file);
            WriteFile(filePath, std::string(static_cast<std::size_t>(folder * 100 + file), 'x'));
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {1000000000 + folder * 86400L + file, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, filePath.c_str(), times, 0), 0);
        }
        WriteFile(sub + "/inner/deep", std::string(7, 'y'));
    }
    ASSERT_EQ(::symlink("f0/file0", (root + "/link").c_str()), 0);
    for (const bool withFolders : {true, false}) {
        DiskFolderSource::Options options;
        options.threads = GetParam();
        options.statuses = withFolders;
        DiskFolderSource source(options);
        auto top = source.FindFile(root);
        ASSERT_TRUE(top);
        std::string seen;
        std::string told;
        CollectStatuses(source, *top, root, seen, told);
        EXPECT_EQ(seen, told) << "read with the folders: " << withFolders;
        EXPECT_NE(seen.find("/f5/file5 505 1000432005\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("/inner/deep 7 "), std::string::npos) << seen;
    }
}

// Sorted walks visit folders out of name order; the read-ahead follows
// their order and the list stays the serial walk's.
TEST_P(ReadAheadTest, SortedWalksGiveTheSerialList) {
    Node tree = test::GenerateTree(23, {6, 9, 0.45, {"txt", "c"}});
    test::SortLikeDisk(tree);
    MakeFolder(dir / "root");
    test::WriteTree(tree, dir / "root");
    struct Order {
        EntryOrder order;
        bool reverse;
        EntryGroups groups;
        std::size_t aheadFolders;
    };
    const Order orders[] = {
        {EntryOrder::size, false, EntryGroups::mixed, 64},
        {EntryOrder::size, true, EntryGroups::mixed, 2},
        {EntryOrder::version, true, EntryGroups::foldersFirst, 64},
        {EntryOrder::name, false, EntryGroups::filesFirst, 1},
        {EntryOrder::mtime, true, EntryGroups::mixed, 64},
        {EntryOrder::none, false, EntryGroups::mixed, 64},
    };
    for (const Order& order : orders) {
        Request request;
        request.order = order.order;
        request.reverse = order.reverse;
        request.groups = order.groups;
        request.aheadFolders = order.aheadFolders;
        const std::string lines = ListBoth(dir / "root", request);
        EXPECT_FALSE(lines.empty());
    }
}

// Counts the status queries made on the walk's own thread, and all of them.
std::atomic<std::thread::id> g_walkThread;
std::atomic<int> g_walkQueries{0};
std::atomic<int> g_allQueries{0};

// Once the pool has read every folder (the walk waits for it below), a walk
// in another order than the names' must get each folder from the pool and
// read none below the top itself: its thread asks only for the statuses of
// the top folder's entries.
// Folders not held open (deeper than the depth down to which they are)
// are opened again by their names from the nearest open one, on the walk's thread and
// the pool's at once: generated trees, deep chains (past the 64 levels at
// which one is always kept open) and sorted walks give the list the serial
// walk gives with every folder held open. A folder put in the place of one
// that was read but not held open is not taken for it: that one is gone.
TEST_P(ReadAheadTest, FoldersOpenedAgainByNameGiveTheSameList) {
    Node tree = test::GenerateTree(23, {7, 10, 0.45, {"txt", "c"}});
    test::SortLikeDisk(tree);
    MakeFolder(dir / "gen");
    test::WriteTree(tree, dir / "gen");
    std::string chain = dir / "chain";
    MakeFolder(chain);
    for (int level = 0; level < 150; ++level) {
        MakeFolder(chain + "/side");
        chain += "/d";
        MakeFolder(chain);
        WriteFile(chain + "/f", "");
    }
    const std::string unbudgeted =
        (List(dir / "gen", dir / "all.txt", 1).Succeeded() ? ReadFile(dir / "all.txt") : "") +
        (List(dir / "chain", dir / "all.txt", 1).Succeeded() ? ReadFile(dir / "all.txt") : "");
    SetKeptOpenDepth(2);
    Request sorted;
    sorted.order = EntryOrder::size;
    sorted.reverse = true;
    EXPECT_EQ(ListBoth(dir / "gen") + ListBoth(dir / "chain"),
              TreeLines(unbudgeted.substr(0, unbudgeted.find("This file", 1))) +
                  TreeLines(unbudgeted.substr(unbudgeted.find("This file", 1))));
    ListBoth(dir / "gen", sorted);
    ListBoth(dir / "chain", sorted);

    // A folder read below one not held open, replaced before its entries
    // are read: the walk finds it gone (listed with nothing below it).
    MakeFolder(dir / "swap/a/b/c");
    WriteFile(dir / "swap/a/b/c/x", "");
    SetKeptOpenDepth(1);
    DiskFolderSource::Options options;
    options.threads = 1;
    DiskFolderSource source(options);
    std::unique_ptr<CFileFind> top = source.FindFile(dir / "swap");
    ASSERT_TRUE(top && top->FindNextFile() == false && top->GetFileName() == "a");
    std::unique_ptr<CFileFind> a = source.FindFileBelow(*top);
    ASSERT_TRUE(a);
    a->FindNextFile();
    std::unique_ptr<CFileFind> b = source.FindFileBelow(*a);
    ASSERT_TRUE(b);
    b->FindNextFile();
    std::filesystem::rename(dir / "swap/a", dir / "swap/old");
    MakeFolder(dir / "swap/a/b/c");
    EXPECT_EQ(source.FindFileBelow(*b), nullptr);
    SetKeptOpenDepth(0);
}

TEST(ReadAheadOrderTest, ASortedWalkTakesEveryFolderFromThePool) {
    TempDir dir;
    const std::string root = dir / "root";
    int below = 0;
    for (int folder = 0; folder < 6; ++folder) {
        const std::string sub = root + "/d" + std::to_string(folder);
        MakeFolder(sub + "/inner");
        WriteFile(sub + "/a.txt", "a");
        WriteFile(sub + "/inner/b.txt", "b");
        below += 3;  // a.txt and inner in d*, b.txt in inner
    }
    const int top = 6;
    PosixFileCalls& calls = ListFileCalls();
    g_walkThread = std::this_thread::get_id();
    g_walkQueries = 0;
    g_allQueries = 0;
    calls.statx = [](int dirFd, const char* path, int flags, unsigned mask, struct ::statx* status) {
        if (std::this_thread::get_id() == g_walkThread.load()) ++g_walkQueries;
        ++g_allQueries;
        return HostFileCalls().statx(dirFd, path, flags, mask, status);
    };
    Request request;
    request.order = EntryOrder::size;
    request.reverse = true;
    int folders = 0;
    request.pump = [&folders, top, below](const WalkProgress&) {
        // The first call comes before the top folder is read; at the second
        // the pool reads on while the walk waits.
        if (++folders != 2) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_allQueries.load() < top + below && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    const ListJobResult result = List(root, dir / "list.txt", 4, request);
    ListFileCalls() = HostFileCalls();
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(g_allQueries.load(), top + below);
    EXPECT_EQ(g_walkQueries.load(), top);
}

// A large folder's lines made in chunks on several threads, while the walk
// writes the chunks before and goes below the folders among them, are the
// lines made whole: under every rule, depth and order, with a large folder
// below a large folder, and chunks that begin and end with folders or with
// entries the rule leaves out. The threshold and the chunks are set small,
// so that a few thousand entries make hundreds of chunks.
TEST_P(ReadAheadTest, ALargeFolderListedInChunksIsListedAsWhole) {
    Node tree = Node::Folder("r");
    const char* const extensions[] = {".txt", ".h", "", ".TXT"};
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%c%08x%s", i % 3 == 0 ? 'F' : 'f',
                      static_cast<unsigned>(i) * 2654435761u, extensions[i % 4]);
        if (i % 61 == 0) {
            tree.children.push_back(Node::Folder(name, {Node::File("in.txt"), Node::File("z")}));
        } else {
            tree.children.push_back(Node::File(name));
        }
    }
    Node inner = Node::Folder("inner");
    for (int i = 0; i < 700; ++i) {
        inner.children.push_back(i % 50 == 7
                                     ? Node::Folder("sub" + std::to_string(i), {Node::File("a.h")})
                                     : Node::File("n" + std::to_string(i) + ".txt"));
    }
    tree.children.push_back(std::move(inner));
    // Its last thousands of files are left out by -e txt and -P *.txt.
    Node headers = Node::Folder("zheaders");
    for (int i = 0; i < 2000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "a%04d.%s", i, i < 100 ? "txt" : "h");
        headers.children.push_back(Node::File(name));
    }
    tree.children.push_back(std::move(headers));
    test::SortLikeDisk(tree);
    const std::string root = dir / "large";
    MakeFolder(root);
    test::WriteTree(tree, root);

    const auto withMode = [](int mode, int levels) {
        Request request;
        request.mode = mode;
        request.extensions = {"txt"};
        request.globs = "f*|*.h";
        request.levelMode = levels > 0 ? 1 : 0;
        request.levels = levels;
        return request;
    };
    struct Case {
        const char* name;
        Request request;
        bool expectable;  // test::ExpectedTreeLines knows its lines
    };
    Request reversed = withMode(0, 0);
    reversed.order = EntryOrder::name;
    reversed.reverse = true;
    Request foldersFirst = withMode(2, 0);
    foldersFirst.groups = EntryGroups::foldersFirst;
    Request ignored = withMode(0, 0);
    ignored.ignoreGlobs = "*0*";
    // The top folder's 3002 entries are within the one limit and over the
    // other.
    Request limited = withMode(0, 0);
    limited.fileLimit = 3002;
    Request overLimit = withMode(0, 0);
    overLimit.fileLimit = 3001;
    Request textFiles = withMode(3, 0);
    textFiles.globs = "*.txt";
    const Case cases[] = {
        {"all entries", withMode(0, 0), true},
        {"folders only", withMode(1, 0), true},
        {"-e txt", withMode(2, 0), true},
        {"-e txt -L 1", withMode(2, 1), true},
        {"-L 2", withMode(0, 2), true},
        {"-P", withMode(3, 0), false},
        {"-P -L 1", withMode(3, 1), false},
        {"-I", ignored, false},
        {"-r by name", reversed, false},
        {"--filelimit within", limited, false},
        {"--filelimit over", overLimit, false},
        {"-P *.txt", textFiles, false},
        {"--dirsfirst -e txt", foldersFirst, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLinesInChunksFrom(std::numeric_limits<std::size_t>::max());
        const std::string wholePath = dir / "whole.txt";
        ASSERT_TRUE(List(root, wholePath, 1, c.request).Succeeded());
        SetLinesInChunksFrom(64);
        const std::string chunkedPath = dir / "chunked.txt";
        const bool listed = List(root, chunkedPath, GetParam(), c.request).Succeeded();
        SetLinesInChunksFrom(0);
        ASSERT_TRUE(listed);
        const std::string whole = ReadFile(wholePath);
        const std::string chunked = ReadFile(chunkedPath);
        EXPECT_EQ(chunked, whole);
        if (c.expectable) {
            EXPECT_EQ(TreeLines(chunked),
                      test::ExpectedTreeLines(tree, c.request.mode, c.request.extensions,
                                              c.request.levelMode, c.request.levels));
        }
    }
}

// The sort of a large folder in buckets gives the order of NameOrderLess,
// also where names share more than the eight bytes of a key, differ only
// in case, are each other's prefixes or hold bytes past ASCII.
TEST(DiskFolderSortTest, BucketsGiveTheNameOrder) {
    std::mt19937 random(7);
    const auto hex = [&random](int digits) {
        std::string text;
        for (int i = 0; i < digits; ++i) text += "0123456789abcdefABCDEF"[random() % 22];
        return text;
    };
    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    std::vector<Case> cases;
    cases.push_back({"one", {"x"}});
    cases.push_back({"two", {"b", "A"}});
    Case hashed{"hashed", {}};
    for (int i = 0; i < 5000; ++i) hashed.names.push_back(hex(8) + ".dat");
    cases.push_back(hashed);
    Case shared{"a long shared start", {}};
    for (int i = 0; i < 4000; ++i)
        shared.names.push_back("IMG_2024_" + hex(static_cast<int>(random() % 5)) + ".jpg");
    cases.push_back(shared);
    Case cased{"case and prefixes", {}};
    for (const char* stem :
         {"a", "A", "ab", "aB", "Ab", "AB", "abc", "a_", "a[", "a`", "Z", "z{"}) {
        for (int i = 0; i < 40; ++i) cased.names.push_back(stem + hex(i % 3));
    }
    cases.push_back(cased);
    Case utf8{"past ASCII", {}};
    for (int i = 0; i < 3000; ++i)
        utf8.names.push_back((i % 2 ? "\xC3\xA9" : "\xE6\x96\x87") + hex(3));
    cases.push_back(utf8);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::sort(c.names.begin(), c.names.end());
        c.names.erase(std::unique(c.names.begin(), c.names.end()), c.names.end());
        std::shuffle(c.names.begin(), c.names.end(), random);
        for (const std::size_t from : {std::size_t{1}, std::size_t{100}, kSortInBucketsFrom}) {
            DiskFolder folder;
            for (const std::string& name : c.names) {
                folder.entries.push_back({static_cast<std::uint32_t>(folder.names.size()),
                                          static_cast<std::uint16_t>(name.size()), false, false});
                folder.names.append(name.c_str(), name.size() + 1);
            }
            SortByName(folder, from);
            std::vector<std::string> sorted;
            for (std::size_t i = 0; i < folder.Count(); ++i) sorted.emplace_back(folder.Name(i));
            std::vector<std::string> expected = c.names;
            std::sort(expected.begin(), expected.end(), NameOrderLess);
            EXPECT_EQ(sorted, expected) << "from " << from;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ReadAheadTest, ::testing::Values(1u, 2u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return std::to_string(param.param);
                         });

}  // namespace
}  // namespace folvex
