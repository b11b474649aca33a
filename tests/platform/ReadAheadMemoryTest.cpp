// The read-ahead's threads under an allocation limit: every allocation they
// make may fail, and the walk, which reads every folder the threads could
// not read itself, still writes the whole list. (An insertion into the
// read-ahead's slot map threw outside the guarded read, which ended the
// process with SIGABRT and left the list file behind.)

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "job/ListJob.h"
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
std::atomic<long> g_refused{0};  // allocations that failed

}  // namespace

void* operator new(std::size_t size) {
    if (!t_walkThread && g_limited.load(std::memory_order_relaxed) &&
        g_othersLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// The nothrow form too (stable_sort's buffer), so that every delete meets
// memory of this operator new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The replaced operator new allocates with malloc, so free is the match;
// GCC cannot see that through the replacement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace folvex {
namespace {

// The descriptors the process holds open.
int OpenDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

ListJobResult ListWithThreads(const std::string& folder, const std::string& listPath,
                              unsigned threads) {
    DiskFolderSource::Options options;
    options.threads = threads;
    options.statuses = true;
    DiskFolderSource source(options);
    ListJobHooks environment;
    environment.source = &source;
    environment.now = [] { return std::tm{}; };
    // A walk that takes its time at each folder, so that the threads read
    // ahead of it even on a busy machine.
    environment.pump = [](const WalkProgress&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    return WriteTreeList(folder, listPath, 0, "", {}, 0, 0, environment);
}

// The limit in a table of counts: the threads' first allocation fails, or
// a later one, up to counts at which a whole folder or more has been read.
TEST(ReadAheadMemoryTest, ThreadsOutOfMemoryLeaveTheListWhole) {
    t_walkThread = true;
    bool refusedElsewhere = false;
    std::thread([&] {
        g_othersLeft = 0;
        g_limited = true;
        try {
            delete new int(1);
        } catch (const std::bad_alloc&) {
            refusedElsewhere = true;
        }
        g_limited = false;
    }).join();
    ASSERT_TRUE(refusedElsewhere) << "operator new is not the test's";
    g_refused = 0;
    test::TempDir dir;
    const std::string root = dir / "root";
    for (int top = 0; top < 24; ++top) {
        for (int below = 0; below < 3; ++below) {
            const std::string folder =
                root + "/d" + std::to_string(top) + "/s" + std::to_string(below);
            test::MakeFolder(folder);
            test::WriteFile(folder + "/file.txt", "x");
        }
    }
    ASSERT_TRUE(ListWithThreads(root, dir / "serial.txt", 1).Succeeded());
    const std::string serial = test::ReadFile(dir / "serial.txt");

    for (const long allowed : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 34L, 89L, 233L}) {
        for (const unsigned threads : {2u, 8u}) {
            SCOPED_TRACE(testing::Message()
                         << allowed << " allocations, " << threads << " threads");
            const int descriptors = OpenDescriptors();
            g_othersLeft = allowed;
            g_limited = true;
            const ListJobResult result = ListWithThreads(root, dir / "threaded.txt", threads);
            g_limited = false;
            ASSERT_TRUE(result.Succeeded()) << result.filePath;
            EXPECT_EQ(test::ReadFile(dir / "threaded.txt"), serial);
            // A folder opened by a thread whose next allocation failed used
            // to stay open.
            EXPECT_EQ(OpenDescriptors(), descriptors);
        }
    }
    // The limit did reach the threads.
    EXPECT_GT(g_refused.load(), 0);
}

}  // namespace
}  // namespace folvex
