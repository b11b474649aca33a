#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace folvex::test {

// The GUI thread of a window model's tests: tasks that workers post wait
// here until the test thread runs them (PumpUntil). HoldNext makes the next
// poster wait, after its task is queued, until Release: a worker held still
// in the middle of its work.
class GuiQueue {
  public:
    std::function<void(std::function<void()>)> Post() {
        return [this](std::function<void()> task) { Push(std::move(task)); };
    }

    void Push(std::function<void()> task) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_wake.notify_all();
        if (m_holdNext) {
            m_holdNext = false;
            m_holding = true;
            m_wake.wait(lock, [this] { return !m_holding; });
        }
    }

    void HoldNext() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdNext = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdNext = false;
        m_holding = false;
        m_wake.notify_all();
    }
    bool Holding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }

    // Runs posted tasks until `done` holds; false after `timeout`.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            RunQueued();
            if (done()) return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (std::chrono::steady_clock::now() > end) return false;
            m_wake.wait_for(lock, std::chrono::milliseconds(5),
                            [this] { return !m_tasks.empty(); });
        }
    }

    void RunQueued() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_tasks.empty()) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_holdNext = false;
    bool m_holding = false;
};

}  // namespace folvex::test
