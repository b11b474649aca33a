// The list job on a worker thread: the same bytes as the job run in place,
// its events from the worker, one job at a time, Stop at the next folder,
// and progress a few times a second rather than at every folder.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "job/ListJobRunner.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Hex;
using test::Node;
using test::ReadFile;
using test::TempDir;

std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mday = 1;
    return t;
}

// A tree source whose walk halts, when it opens its `gateAt`-th folder
// below the root, until the test opens the gate.
class GatedSource : public FolderSource {
  public:
    GatedSource(std::string root, const Node& tree, int gateAt)
        : m_inner(std::move(root), tree), m_gateAt(gateAt) {}

    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override {
        return m_inner.FindFile(folder);
    }
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override {
        if (++m_opened == m_gateAt) {
            m_reached.set_value();
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_open; });
        }
        return m_inner.FindFileBelow(parent);
    }

    // Waits until the walk halts at the gate.
    void WaitAtGate() { m_reached.get_future().wait(); }
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }

  private:
    FakeFolderSource m_inner;
    int m_gateAt;
    int m_opened = 0;
    std::promise<void> m_reached;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

// What the events brought, filled on the worker thread.
struct Received {
    std::mutex mutex;
    std::vector<WalkProgress> progress;
    std::vector<std::thread::id> threads;
    std::promise<ListJobResult> result;

    ListJobRunner::Events Events() {
        ListJobRunner::Events events;
        events.progress = [this](const WalkProgress& counts) {
            const std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(counts);
            threads.push_back(std::this_thread::get_id());
        };
        events.finished = [this](const ListJobResult& outcome) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                threads.push_back(std::this_thread::get_id());
            }
            result.set_value(outcome);
        };
        return events;
    }
};

Node BigTree() { return test::GenerateTree(77, {4, 8, 0.5, {"txt", "h"}}); }

ListRequest RequestFor(const std::string& root, const std::string& list) {
    ListRequest request;
    request.folders = {{root, {}}};
    request.output = ListDestination::File(list);
    request.rule = AllEntriesRule{};
    return request;
}

TEST(ListJobRunnerTest, WritesOnItsOwnThreadWhatTheJobInPlaceWrites) {
    TempDir dir;
    const Node tree = BigTree();
    const std::string root = test::HostPath("/data/tree");
    FakeFolderSource direct(root, tree);
    ListJobHooks hooks;
    hooks.now = FixedTime;
    hooks.source = &direct;
    const ListJobResult inPlace = WriteTreeList(RequestFor(root, dir / "direct.txt"), hooks);
    ASSERT_TRUE(inPlace.Succeeded());

    FakeFolderSource threaded(root, tree);
    hooks.source = &threaded;
    ListJobRunner runner(std::chrono::milliseconds(0));
    Received received;
    auto outcome = received.result.get_future();
    ASSERT_TRUE(runner.Start(RequestFor(root, dir / "runner.txt"), hooks, received.Events()));
    const ListJobResult result = outcome.get();
    runner.Wait();

    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.progress.folders, inPlace.progress.folders);
    EXPECT_EQ(result.progress.files, inPlace.progress.files);
    EXPECT_EQ(Hex(ReadFile(dir / "runner.txt")), Hex(ReadFile(dir / "direct.txt")));
    EXPECT_FALSE(runner.IsRunning());
    for (const std::thread::id id : received.threads) EXPECT_NE(id, std::this_thread::get_id());
    // With no interval, one report per folder entered, counts growing.
    ASSERT_EQ(received.progress.size(), inPlace.progress.folders + 1);
    for (std::size_t i = 1; i < received.progress.size(); ++i) {
        EXPECT_GE(received.progress[i].folders, received.progress[i - 1].folders);
        EXPECT_GE(received.progress[i].files, received.progress[i - 1].files);
    }
}

// Guards against a second job over the first one's walk and file.
TEST(ListJobRunnerTest, OneJobAtATimeThenTheNext) {
    TempDir dir;
    const Node tree = BigTree();
    const std::string root = test::HostPath("/data/tree");
    GatedSource gated(root, tree, 2);
    ListJobHooks hooks;
    hooks.source = &gated;
    ListJobRunner runner;
    Received first;
    auto firstOutcome = first.result.get_future();
    ASSERT_TRUE(runner.Start(RequestFor(root, dir / "first.txt"), hooks, first.Events()));
    gated.WaitAtGate();
    EXPECT_TRUE(runner.IsRunning());
    Received refused;
    EXPECT_FALSE(runner.Start(RequestFor(root, dir / "second.txt"), hooks, refused.Events()));
    gated.Open();
    EXPECT_TRUE(firstOutcome.get().Succeeded());
    runner.Wait();
    EXPECT_FALSE(std::filesystem::exists(dir / "second.txt"));

    FakeFolderSource again(root, tree);
    hooks.source = &again;
    Received second;
    auto secondOutcome = second.result.get_future();
    ASSERT_TRUE(runner.Start(RequestFor(root, dir / "second.txt"), hooks, second.Events()));
    EXPECT_TRUE(secondOutcome.get().Succeeded());
    runner.Wait();
    EXPECT_EQ(test::AfterFirstLine(ReadFile(dir / "second.txt")),
              test::AfterFirstLine(ReadFile(dir / "first.txt")));
}

// Stop: the walk ends at the next folder it enters and the file holds a
// prefix of the whole list.
TEST(ListJobRunnerTest, StopEndsTheWalkAtTheNextFolderAndKeepsWhatWasWritten) {
    TempDir dir;
    const Node tree = BigTree();
    const std::string root = test::HostPath("/data/tree");
    FakeFolderSource whole(root, tree);
    ListJobHooks hooks;
    hooks.now = FixedTime;
    hooks.source = &whole;
    const ListJobResult full = WriteTreeList(RequestFor(root, dir / "whole.txt"), hooks);
    ASSERT_TRUE(full.Succeeded());
    ASSERT_GT(full.progress.folders, 6u);
    const std::string wholeList = ReadFile(dir / "whole.txt");

    GatedSource gated(root, tree, 4);
    hooks.source = &gated;
    Received received;
    auto outcome = received.result.get_future();
    ListJobRunner runner;
    ASSERT_TRUE(runner.Start(RequestFor(root, dir / "part.txt"), hooks, received.Events()));
    gated.WaitAtGate();
    EXPECT_FALSE(runner.StopRequested());
    runner.RequestStop();
    EXPECT_TRUE(runner.StopRequested());
    gated.Open();
    const ListJobResult result = outcome.get();
    runner.Wait();
    EXPECT_EQ(result.outcome, ListJobResult::stopped);
    // The folder at the gate is listed, and at most the line of the next.
    EXPECT_GE(result.progress.folders, 4u);
    EXPECT_LE(result.progress.folders, 5u);
    const std::string part = ReadFile(dir / "part.txt");
    EXPECT_LT(part.size(), wholeList.size());
    EXPECT_EQ(Hex(wholeList.substr(0, part.size())), Hex(part));
}

TEST(ListJobRunnerTest, ProgressComesAtMostOncePerInterval) {
    TempDir dir;
    const Node tree = BigTree();
    const std::string root = test::HostPath("/data/tree");
    FakeFolderSource source(root, tree);
    ListJobHooks hooks;
    hooks.source = &source;
    // An interval longer than the job: the first folder's report only.
    ListJobRunner runner(std::chrono::hours(1));
    Received received;
    auto outcome = received.result.get_future();
    ASSERT_TRUE(runner.Start(RequestFor(root, dir / "l.txt"), hooks, received.Events()));
    ASSERT_TRUE(outcome.get().Succeeded());
    runner.Wait();
    ASSERT_EQ(received.progress.size(), 1u);
    EXPECT_EQ(received.progress[0].folders, 0u) << "reported as the walk enters the listed folder";
}

}  // namespace
}  // namespace folvex
