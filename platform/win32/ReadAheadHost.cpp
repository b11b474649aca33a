#include "platform/ReadAheadHost.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace folvex {

namespace {
CRITICAL_SECTION* Native(unsigned char* storage) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

// The waits on states: a few stripes of a lock and a condition variable,
// chosen by the state's address. A waiter checks the state under its
// stripe's lock and sleeps releasing it; a waker, after the change, passes
// through that lock before it wakes the stripe, so that a waiter has either
// not checked yet or sleeps already.
struct Stripe {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};
constexpr std::size_t kStripes = 16;
Stripe g_stripes[kStripes];

Stripe& StripeOf(const void* state) {
    return g_stripes[(reinterpret_cast<std::uintptr_t>(state) / alignof(std::uint32_t)) % kStripes];
}

// Turns spent spinning before a thread sleeps on a held section: a few
// microseconds, about as long as the read-ahead holds its lock.
constexpr DWORD kSpins = 4000;
}  // namespace

BriefLock::BriefLock() {
    static_assert(sizeof(CRITICAL_SECTION) <= sizeof m_native &&
                  alignof(CRITICAL_SECTION) <= alignof(BriefLock));
    auto* section = new (m_native) CRITICAL_SECTION;
    ::InitializeCriticalSectionAndSpinCount(section, kSpins);
}

BriefLock::~BriefLock() { ::DeleteCriticalSection(Native(m_native)); }

void BriefLock::lock() { ::EnterCriticalSection(Native(m_native)); }
void BriefLock::unlock() { ::LeaveCriticalSection(Native(m_native)); }
bool BriefLock::try_lock() { return ::TryEnterCriticalSection(Native(m_native)) != 0; }

// Windows counts no disk reads per thread: the read-ahead cannot tell a
// read from memory from one that waited, and lets every thread read.
long ThreadDiskReadsSoFar() { return -1; }

void WaitWhileState(const std::atomic<std::uint32_t>& state, std::uint32_t old) {
    Stripe& stripe = StripeOf(&state);
    ::AcquireSRWLockExclusive(&stripe.lock);
    while (state.load() == old) ::SleepConditionVariableSRW(&stripe.changed, &stripe.lock, INFINITE, 0);
    ::ReleaseSRWLockExclusive(&stripe.lock);
}

void WakeStateWaiters(std::atomic<std::uint32_t>& state) {
    Stripe& stripe = StripeOf(&state);
    ::AcquireSRWLockExclusive(&stripe.lock);
    ::ReleaseSRWLockExclusive(&stripe.lock);
    ::WakeAllConditionVariable(&stripe.changed);
}

}  // namespace folvex
