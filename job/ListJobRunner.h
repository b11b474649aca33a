#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "job/ListJob.h"
#include "listing/ListRequest.h"

namespace folvex {

// Runs list jobs on a worker thread of their own, one at a time, with the
// walk and the writer of WriteTreeList, so a window stays free while a list
// is made. The request is the runner's own copy: what the user changes
// while a job runs applies to the next one.
//
// For a front (Qt window, Win32 window):
//  - Start(request, hooks, events) with a copy of the request; false when a
//    job still runs.
//  - events.progress and events.finished are called on the worker thread:
//    the front posts them to its GUI thread (queued signals, PostMessage)
//    and reads nothing of its own there.
//  - RequestStop() (the Stop button, a quit request): the walk stops at the
//    next folder it enters; the list file keeps what was written and the
//    outcome is `stopped`.
//  - When the posted `finished` arrives on the GUI thread, Wait() joins the
//    worker (it has ended or is about to) before the next Start.
class ListJobRunner {
  public:
    struct Events {
        // The counts so far: when the walk enters its first folder, then at
        // most once per progress interval.
        std::function<void(const WalkProgress&)> progress;
        // The job's outcome, last thing on the worker thread.
        std::function<void(const ListJobResult&)> finished;
    };

    explicit ListJobRunner(std::chrono::milliseconds progressInterval = kProgressInterval);
    // A job still running is stopped and waited for.
    ~ListJobRunner();
    ListJobRunner(const ListJobRunner&) = delete;
    ListJobRunner& operator=(const ListJobRunner&) = delete;

    // hooks.pump is the runner's (it reports progress); hooks.stopRequested,
    // when given, is asked on the worker thread besides the runner's flag.
    bool Start(ListRequest request, ListJobHooks hooks, Events events);
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // From Start until `finished` has returned.
    bool IsRunning() const { return m_running; }
    // Joins the worker of the last job; returns at once when there is none.
    void Wait();

    // A few updates a second.
    static constexpr std::chrono::milliseconds kProgressInterval{200};

  private:
    void Run(const ListRequest& request, ListJobHooks hooks, const Events& events);

    std::chrono::milliseconds m_interval;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

}  // namespace folvex
