#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/FileFind.h"

namespace folvex::test {

// The disk, with a gate: the walk halts as it opens its `gateAt`-th folder
// below the listed one (0: never) until the test opens the gate, and waits
// `delayMs` at every folder. Runs on the job's thread.
class GatedDiskSource : public FolderSource {
  public:
    explicit GatedDiskSource(int gateAt, int delayMs = 0) : m_gateAt(gateAt), m_delayMs(delayMs) {}
    ~GatedDiskSource() override { Open(); }

    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override {
        m_opened = 0;
        return Forward(m_disk.FindFile(folder));
    }
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override {
        if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        if (++m_opened == m_gateAt) {
            m_reached = true;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_open; });
        }
        return Forward(m_disk.FindFileBelow(parent));
    }
    void SetWalkFilter(std::function<bool(std::string_view, int)> enters) override {
        m_disk.SetWalkFilter(std::move(enters));
    }
    void SetWalkOrder(WalkOrder order) override { m_disk.SetWalkOrder(std::move(order)); }

    bool Reached() const { return m_reached; }
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }

  private:
    // The disk's refusals become this source's, which the walk asks.
    std::unique_ptr<CFileFind> Forward(std::unique_ptr<CFileFind> find) {
        for (const RefusedFolder& refused : m_disk.TakeRefused())
            NotRead(refused.osError, refused.path);
        return find;
    }

    DiskFolderSource m_disk;
    int m_gateAt;
    int m_delayMs;
    int m_opened = 0;
    std::atomic<bool> m_reached{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};

}  // namespace folvex::test
