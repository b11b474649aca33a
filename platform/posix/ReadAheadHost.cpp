/*
 * Supplies a lock, a disk-read count and a wait on a 32-bit state word through pthreads, getrusage
 * and atomics. The mutex lives in the lock object's own bytes, so it needs no allocation. A thread
 * must store the new state before it calls WakeStateWaiters, since a woken waiter that still loads
 * the old value sleeps again.
 */
#include "platform/ReadAheadHost.h"

#include <pthread.h>
#include <sys/resource.h>

#include <new>

namespace folvex {

namespace {
pthread_mutex_t* Native(unsigned char* storage) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}
}  // namespace

BriefLock::BriefLock() {
    static_assert(sizeof(pthread_mutex_t) <= sizeof m_native &&
                  alignof(pthread_mutex_t) <= alignof(BriefLock));
    auto* mutex = new (m_native) pthread_mutex_t;
    // Where glibc offers it, the adaptive kind spins briefly before sleeping, which suits short
    // holds.
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    ::pthread_mutex_init(mutex, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
}

BriefLock::~BriefLock() { ::pthread_mutex_destroy(Native(m_native)); }

void BriefLock::lock() { ::pthread_mutex_lock(Native(m_native)); }
void BriefLock::unlock() { ::pthread_mutex_unlock(Native(m_native)); }
bool BriefLock::try_lock() { return ::pthread_mutex_trylock(Native(m_native)) == 0; }

// Counts from the thread's start, so a caller compares two readings; -1 means unknown.
long ThreadDiskReadsSoFar() {
#ifdef RUSAGE_THREAD
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) return usage.ru_inblock;
#endif
    return -1;
}

// A futex on Linux, as the C++ library waits on a 32-bit atomic there.
void WaitWhileState(const std::atomic<std::uint32_t>& state, std::uint32_t old) {
    while (state.load() == old) state.wait(old);
}

void WakeStateWaiters(std::atomic<std::uint32_t>& state) { state.notify_all(); }

}  // namespace folvex
