#include "platform/ReadAheadHost.h"

#include <windows.h>

#include <new>

namespace folvex {

namespace {
CRITICAL_SECTION* Native(unsigned char* storage) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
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

// Windows counts no voluntary sleeps per thread: the read-ahead cannot tell
// a read from memory from one that waited, and lets every thread read.
long ThreadSleepsSoFar() { return -1; }

}  // namespace folvex
