// The lock and condition variable of the paths that lock, wait and wake per frame or per packet,
// with the names and forms of std::mutex and std::condition_variable, so that std::lock_guard and
// std::unique_lock hold them.
//
// On Windows this toolchain's std forms (winpthreads) wait on kernel objects, so under Wine every
// contended lock, wait and wake-up is a round trip to the wineserver. SRW locks and condition
// variables wait in the process. A timed wait takes ntdll's form of SleepConditionVariableSRW: the
// Win32 one counts whole milliseconds, longer than a frame period at the rates cameras run.
// Elsewhere (the conversion library's native builds) they are the std types.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef _WIN32
#include <windows.h>

extern "C" __declspec(dllimport) LONG NTAPI RtlSleepConditionVariableSRW(PCONDITION_VARIABLE variable, PSRWLOCK lock,
                                                                         const LARGE_INTEGER* timeout, ULONG flags);
#endif

namespace slimsync {

#ifdef _WIN32

class SlimMutex {
public:
    SlimMutex() = default;
    SlimMutex(const SlimMutex&) = delete;
    SlimMutex& operator=(const SlimMutex&) = delete;

    void lock() { AcquireSRWLockExclusive(&m_lock); }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }

private:
    friend class SlimCondition;
    SRWLOCK m_lock = SRWLOCK_INIT;
};

class SlimCondition {
public:
    SlimCondition() = default;
    SlimCondition(const SlimCondition&) = delete;
    SlimCondition& operator=(const SlimCondition&) = delete;

    void notify_one() { WakeConditionVariable(&m_variable); }
    void notify_all() { WakeAllConditionVariable(&m_variable); }

    void wait(std::unique_lock<SlimMutex>& lock) {
        SleepConditionVariableSRW(&m_variable, &lock.mutex()->m_lock, INFINITE, 0);
    }

    template <class Predicate>
    void wait(std::unique_lock<SlimMutex>& lock, Predicate ready) {
        while (!ready())
            wait(lock);
    }

    // A wake-up may also come early, as with the std one.
    template <class Rep, class Period>
    std::cv_status wait_for(std::unique_lock<SlimMutex>& lock, std::chrono::duration<Rep, Period> timeout) {
        const auto ticks = std::chrono::ceil<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(timeout);
        if (ticks.count() <= 0)
            return std::cv_status::timeout;
        LARGE_INTEGER relative;
        relative.QuadPart = -ticks.count();  // negative: relative
        constexpr LONG kStatusTimeout = 0x102;
        return RtlSleepConditionVariableSRW(&m_variable, &lock.mutex()->m_lock, &relative, 0) == kStatusTimeout
                   ? std::cv_status::timeout
                   : std::cv_status::no_timeout;
    }

    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<SlimMutex>& lock, std::chrono::duration<Rep, Period> timeout, Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= decltype(left)::zero())
                return ready();
            wait_for(lock, left);
        }
        return true;
    }

private:
    CONDITION_VARIABLE m_variable = CONDITION_VARIABLE_INIT;
};

#else

using SlimMutex = std::mutex;
using SlimCondition = std::condition_variable;

#endif

}  // namespace slimsync
