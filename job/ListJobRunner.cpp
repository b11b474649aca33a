/*
 * Runs one list job at a time on a thread of its own, with the progress and finished events called
 * on that thread. Start launches Run, which puts its own pump and stop test into the hooks, calls
 * WriteTreeList and turns exceptions into a failed result. The stop and running flags are shared
 * between the caller and the job's thread.
 */
#include "job/ListJobRunner.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "platform/FileException.h"

namespace folvex {

ListJobRunner::ListJobRunner(std::chrono::milliseconds progressInterval)
    : m_interval(progressInterval) {}

ListJobRunner::~ListJobRunner() {
    RequestStop();
    Wait();
}

bool ListJobRunner::Start(ListRequest request, ListJobHooks hooks, Events events) {
    if (m_running) return false;
    // Joins the thread of a job that has already ended; assigning to a thread that is still
    // joinable would terminate the program.
    Wait();
    m_stop = false;
    m_running = true;
    m_thread = std::thread(
        [this, request = std::move(request), hooks = std::move(hooks),
         events = std::move(events)]() mutable { Run(request, std::move(hooks), events); });
    return true;
}

void ListJobRunner::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

void ListJobRunner::Run(const ListRequest& request, ListJobHooks hooks, const Events& events) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastReport;
    // The first call always reports, later ones only once the interval has passed: at 100 ms,
    // calls at 0, 40 and 110 report at 0 and 110.
    hooks.pump = [this, &events, &lastReport](const WalkProgress& progress) {
        if (!events.progress) return;
        const Clock::time_point now = Clock::now();
        if (lastReport && now - *lastReport < m_interval) return;
        lastReport = now;
        events.progress(progress);
    };
    hooks.stopRequested = [this, theirs = std::move(hooks.stopRequested)] {
        return m_stop.load() || (theirs && theirs());
    };
    ListJobResult result;
    try {
        result = WriteTreeList(request, hooks);
    } catch (const std::bad_alloc&) {
        // Nothing may leave the thread: a job that runs out of memory
        // before its walk failed after its open as far as the user can tell.
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = causeOutOfMemory;
        result.filePath = request.output.path;
    } catch (const std::exception&) {
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = causeGeneric;
        result.filePath = request.output.path;
    }
    // Comes before the running flag is cleared, so a Start from inside this event returns false.
    if (events.finished) events.finished(result);
    m_running = false;
}

}  // namespace folvex
