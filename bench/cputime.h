// Processor time as the Windows benchmarks count it per frame.
#pragma once

#include <windows.h>

inline double FileTimeSeconds(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
}

// Kernel and user time of this process so far.
inline double ProcessCpuSeconds() {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}
