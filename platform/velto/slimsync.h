// The lock and condition variable of the emulation's per-frame paths, with the names of their std
// counterparts so that std::lock_guard and std::unique_lock hold them.
//
// This toolchain's std::mutex and std::condition_variable (winpthreads) wait on kernel objects,
// so under Wine every contended lock, wait and wake-up is a round trip to the wineserver. SRW
// locks and condition variables wait in the process. A timed wait takes ntdll's form of
// SleepConditionVariableSRW: the Win32 one counts whole milliseconds, longer than a frame period
// at the rates the emulated cameras run.
#pragma once

#include <windows.h>

#include <chrono>
#include <mutex>

extern "C" __declspec(dllimport) LONG NTAPI RtlSleepConditionVariableSRW(PCONDITION_VARIABLE variable, PSRWLOCK lock,
                                                                         const LARGE_INTEGER* timeout, ULONG flags);

namespace velto {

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

    void notify_all() { WakeAllConditionVariable(&m_variable); }

    void wait(std::unique_lock<SlimMutex>& lock)
    {
        RtlSleepConditionVariableSRW(&m_variable, &lock.mutex()->m_lock, nullptr, 0);
    }

    template <class Predicate>
    void wait(std::unique_lock<SlimMutex>& lock, Predicate ready)
    {
        while (!ready())
            wait(lock);
    }

    // False when the time ran out (a wake-up may also come early, as with the std one).
    bool waitFor(std::unique_lock<SlimMutex>& lock, std::chrono::nanoseconds timeout)
    {
        if (timeout.count() <= 0)
            return false;
        LARGE_INTEGER relative;
        relative.QuadPart = -((timeout.count() + 99) / 100);  // negative: relative, in 100 ns
        constexpr LONG kStatusTimeout = 0x102;
        return RtlSleepConditionVariableSRW(&m_variable, &lock.mutex()->m_lock, &relative, 0) != kStatusTimeout;
    }

    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<SlimMutex>& lock, std::chrono::duration<Rep, Period> timeout, Predicate ready)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= decltype(left)::zero())
                return ready();
            waitFor(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
        }
        return true;
    }

private:
    CONDITION_VARIABLE m_variable = CONDITION_VARIABLE_INIT;
};

}  // namespace velto
