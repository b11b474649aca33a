// The read-ahead's threads under an allocation limit: every allocation they
// make may fail, and the walk, which reads every folder the threads could
// not read itself, still writes the whole list. (An insertion into the
// read-ahead's slot map threw outside the guarded read, which ended the
// process with SIGABRT and left the list file behind.)

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "listing/ListJob.h"
#include "platform/FileFind.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace {

// The test's own thread, which runs the walk, allocates freely; every other
// thread's allocations fail once `g_othersLeft` of them have been made,
// while the limit is on.
thread_local bool t_walkThread = false;
std::atomic<bool> g_limited{false};
std::atomic<long> g_othersLeft{0};

}  // namespace

void* operator new(std::size_t size) {
    if (!t_walkThread && g_limited.load(std::memory_order_relaxed) &&
        g_othersLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the match;
// GCC cannot see that through the replacement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace folvex {
namespace {

ListJobResult ListWithThreads(const std::string& folder, const std::string& listPath,
                              unsigned threads) {
    DiskFolderSource::Options options;
    options.threads = threads;
    options.statuses = true;
    DiskFolderSource source(options);
    ListJobEnvironment environment;
    environment.source = &source;
    environment.now = [] { return std::tm{}; };
    return WriteTreeList(folder, listPath, 0, "", {}, 0, 0, environment);
}

// The limit in a table of counts: the threads' first allocation fails, or
// a later one, up to counts at which a whole folder or more has been read.
TEST(ReadAheadMemoryTest, ThreadsOutOfMemoryLeaveTheListWhole) {
    t_walkThread = true;
    test::TempDir dir;
    test::Node tree = test::GenerateTree(7, {5, 8, 0.5, {"txt", ""}});
    test::SortLikeDisk(tree);
    const std::string root = dir / "root";
    test::MakeFolder(root);
    test::WriteTree(tree, root);
    ASSERT_TRUE(ListWithThreads(root, dir / "serial.txt", 1).Succeeded());
    const std::string serial = test::ReadFile(dir / "serial.txt");

    for (const long allowed : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 21L, 34L, 55L, 89L, 144L, 377L}) {
        for (const unsigned threads : {2u, 8u}) {
            SCOPED_TRACE(testing::Message()
                         << allowed << " allocations, " << threads << " threads");
            g_othersLeft = allowed;
            g_limited = true;
            const ListJobResult result = ListWithThreads(root, dir / "threaded.txt", threads);
            g_limited = false;
            ASSERT_TRUE(result.Succeeded()) << result.filePath;
            EXPECT_EQ(test::ReadFile(dir / "threaded.txt"), serial);
        }
    }
}

}  // namespace
}  // namespace folvex
