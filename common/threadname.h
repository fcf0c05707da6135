// Names the calling thread, as debuggers, profilers and the graph benchmark show it. Looked up at
// run time: Windows before 10 (1607) has no thread names, and the module imports nothing for them.
#pragma once

#include <windows.h>

inline void NameCurrentThread(const wchar_t* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (setDescription)
        setDescription(GetCurrentThread(), name);
}
