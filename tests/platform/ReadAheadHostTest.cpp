// The read-ahead's host services: the wait on a slot's state, through
// which the walk waits for a folder a pool thread is reading.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ReadAheadHost.h"

namespace folvex {
namespace {

// Ends the process when the body has not finished in time: a wake-up that
// is lost leaves a waiter asleep for good, and the test says so rather than
// hang its runner.
class HangWatch {
  public:
    explicit HangWatch(const char* what)
        : m_thread([this, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::minutes(2), [this] { return m_finished; })) {
                  std::fprintf(stderr, "%s: a waiter was never woken\n", what);
                  std::abort();
              }
          }) {}
    ~HangWatch() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

TEST(ReadAheadHostTest, AWaitOnAChangedStateReturnsAtOnce) {
    std::atomic<std::uint32_t> state{3};
    WaitWhileState(state, 2);
    EXPECT_EQ(state.load(), 3u);
}

// Two threads hand a state back and forth, each waiting for the other's
// change: every wake-up must arrive, tens of thousands of times in a row.
TEST(ReadAheadHostTest, EveryChangeWakesTheThreadWaitingForIt) {
    const HangWatch watch("EveryChangeWakesTheThreadWaitingForIt");
    constexpr std::uint32_t kRounds = 20000;
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint32_t> wrong{0};
    std::thread partner([&] {
        for (std::uint32_t v = 0; v < 2 * kRounds; v += 2) {
            WaitWhileState(state, v);
            if (state.load() != v + 1) wrong.fetch_add(1);
            state.store(v + 2);
            WakeStateWaiters(state);
        }
    });
    for (std::uint32_t v = 0; v < 2 * kRounds; v += 2) {
        state.store(v + 1);
        WakeStateWaiters(state);
        WaitWhileState(state, v + 1);
        if (state.load() != v + 2) wrong.fetch_add(1);
    }
    partner.join();
    EXPECT_EQ(state.load(), 2 * kRounds);
    EXPECT_EQ(wrong.load(), 0u);
}

// Slots side by side, as a folder's are, each with a thread waiting on it:
// changing and waking each in turn wakes every one of them.
TEST(ReadAheadHostTest, WaitersOnNeighbouringStatesAreEachWoken) {
    const HangWatch watch("WaitersOnNeighbouringStatesAreEachWoken");
    constexpr int kRepeats = 200;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        std::array<std::atomic<std::uint32_t>, 24> states{};
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (auto& state : states) {
            waiters.emplace_back([&state, &woken] {
                WaitWhileState(state, 0);
                woken.fetch_add(1);
            });
        }
        for (auto& state : states) {
            state.store(1);
            WakeStateWaiters(state);
        }
        for (std::thread& waiter : waiters) waiter.join();
        ASSERT_EQ(woken.load(), static_cast<int>(states.size()));
    }
}

}  // namespace
}  // namespace folvex
