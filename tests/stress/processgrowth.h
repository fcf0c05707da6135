#pragma once
// What this process holds, as the stress scenarios measure it: open kernel handles, counted by
// probing (Wine answers 0 from GetProcessHandleCount), and private memory (PagefileUsage).

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

struct ProcessUsage {
    int handles = 0;
    int threadHandles = 0;
    int64_t privateBytes = 0;
    std::map<std::wstring, int> handlesByType;  // "Event", "Thread", "Key", ...
};

// Waits briefly for threads that are on their way out, then measures.
ProcessUsage MeasureProcess();
