// A re-entrant Win32 critical section usable with std::lock_guard and std::unique_lock.
#pragma once

#include <windows.h>

// Offers a CRITICAL_SECTION under the member names the standard lock classes call. Each lock needs
// its own unlock by the same thread; copying is deleted because the section must stay at its
// address.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_section); }
    ~CriticalSection() { DeleteCriticalSection(&m_section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { EnterCriticalSection(&m_section); }
    void unlock() { LeaveCriticalSection(&m_section); }
    bool try_lock() { return TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};
