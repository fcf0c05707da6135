#include "tests/stress/processgrowth.h"

#include <psapi.h>

#include <algorithm>

namespace {

// ntdll's object query, for the type name of a handle.
using QueryObject = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr int kObjectTypeInformation = 2;

std::wstring TypeOf(HANDLE handle) {
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    alignas(8) BYTE buffer[512] = {};
    if (!query || query(handle, kObjectTypeInformation, buffer, sizeof(buffer), nullptr) < 0)
        return L"?";
    // The information starts with the type name as a counted UTF-16 string.
    struct CountedName {
        USHORT length;
        USHORT maximumLength;
        const wchar_t* text;
    };
    const auto* name = reinterpret_cast<const CountedName*>(buffer);
    return name->text ? std::wstring(name->text, name->length / sizeof(wchar_t)) : L"?";
}

// Handles are small multiples of 4, handed out lowest free first: past the highest open one only
// a long run of free values follows.
constexpr uintptr_t kHandleStep = 4;
constexpr uintptr_t kFreeRunToStop = 4096;

void CountHandles(ProcessUsage& usage) {
    uintptr_t freeRun = 0;
    for (uintptr_t value = kHandleStep; freeRun < kFreeRunToStop; value += kHandleStep) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags)) {
            ++freeRun;
            continue;
        }
        freeRun = 0;
        ++usage.handles;
        if (GetThreadId(handle) != 0)
            ++usage.threadHandles;
        ++usage.handlesByType[TypeOf(handle)];
    }
}

}  // namespace

ProcessUsage MeasureProcess() {
    Sleep(200);
    ProcessUsage usage;
    CountHandles(usage);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        usage.privateBytes = static_cast<int64_t>(counters.PagefileUsage);
    }
    return usage;
}
