#pragma once
// Runs a program as a child under a debug loop, collecting what it writes to the debugger output
// and which DLLs it loads.

#include <windows.h>

#include <string>
#include <vector>

struct DebuggedRun {
    bool finished = false;  // false: it could not be started, or it was ended at the deadline
    DWORD exitCode = 0;
    std::string debugOutput;               // every OutputDebugString text, in order
    std::vector<std::wstring> loadedDlls;  // file names, lower case
};

DebuggedRun RunUnderDebugger(const std::wstring& program, const std::wstring& arguments,
                             const std::wstring& workingDirectory, DWORD timeoutMs);
