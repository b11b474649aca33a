#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace folvex {

// Runs work(0) .. work(count - 1), each on a thread of its own but work(0),
// which runs on the calling thread; where no more threads can be started,
// the rest run there too. `work` must not throw.
template <class Work>
void RunInParallel(std::size_t count, const Work& work) {
    std::vector<std::thread> threads;
    std::size_t next = 1;
    try {
        threads.reserve(count);
        for (; next < count; ++next) threads.emplace_back([&work, next] { work(next); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t k = next; k < count; ++k) work(k);
    work(0);
    for (std::thread& thread : threads) thread.join();
}

// How many parts one large piece of work is split into: one per core, at
// most 8. Asked once: the host reads a file to tell.
inline std::size_t ParallelParts() {
    static const std::size_t parts = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return std::size_t{cores == 0 ? 1u : (cores < 8 ? cores : 8u)};
    }();
    return parts;
}

}  // namespace folvex
