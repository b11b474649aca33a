#pragma once

// What the folder read-ahead asks of its host: a lock for brief holds,
// whether a thread's read slept waiting for the disk, and a wait on a
// slot's state.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace folvex {

// A mutex that spins a little before it sleeps where the host offers one:
// the read-ahead's lock is held for a microsecond or two at a time, and a
// sleep and wake-up cost many times that, above all in a virtual machine.
class BriefLock {
  public:
    BriefLock();
    ~BriefLock();
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;
    void lock();
    void unlock();
    bool try_lock();

  private:
    // The host's lock object, made in place (a pthread mutex, a critical
    // section): no allocation, and no host header here.
    alignas(16) unsigned char m_native[64];
};

// How many blocks the calling thread has had read from the disk so far, or
// -1 where the host does not tell. A folder read that read some waited for
// the disk; one in memory reads none, however busy the machine is. (A count
// of the thread's sleeps would also count its waits for locks, which grow
// with the load and say nothing of the disk.)
long ThreadDiskReadsSoFar();

// Sleeps while `state` holds `old`; returns once another thread has
// changed it and called WakeStateWaiters for it (or finds it changed).
// The host's own wait on an address where it has one that is sure: the
// C++ library's std::atomic wait is not on every host (on Windows its
// fallback of a shared pool of condition variables can miss a wake-up).
void WaitWhileState(const std::atomic<std::uint32_t>& state, std::uint32_t old);
// Wakes every thread waiting on `state`, after its change.
void WakeStateWaiters(std::atomic<std::uint32_t>& state);

}  // namespace folvex
