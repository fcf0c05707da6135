/*
 * Starts a program as its debugger and handles its debug events until it exits or the deadline
 * passes. Debug strings and DLL loads are added to the result as they arrive, and the exit event
 * supplies the exit code. The child stands still from each event until ContinueDebugEvent, so its
 * memory is read before that call. Creating the process and waiting for its events must stay on
 * one thread, as Windows requires.
 */
#include "tests/module/debuggedprocess.h"

#include <algorithm>
#include <cwctype>

#include "common/uniquehandle.h"

namespace {

std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    // Only ANSI strings are collected; a Unicode or empty one adds nothing to the output.
    if (info.fUnicode || info.nDebugStringLength == 0)
        return {};
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, info.lpDebugStringData, text.data(), text.size(), &read))
        return {};
    text.resize(read);
    // The terminator may be part of what was read: "ab" arriving as three bytes is cut back to
    // two, so joined strings have no NUL between them.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::wstring FileNameOf(HANDLE file) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH, FILE_NAME_NORMALIZED);
    // A result of MAX_PATH or more is the size that would be needed, not a path that was written.
    // The caller then records an empty name.
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring name(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // text.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    return name;
}

}  // namespace

DebuggedRun RunUnderDebugger(const std::wstring& program, const std::wstring& arguments,
                             const std::wstring& workingDirectory, DWORD timeoutMs) {
    DebuggedRun run;
    // CreateProcessW may write to its command line, so this has to be a modifiable string.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        workingDirectory.c_str(), &startup, &process)) {
        return run;
    }
    const UniqueHandle processHandle(process.hProcess);
    const UniqueHandle threadHandle(process.hThread);

    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        DEBUG_EVENT event = {};
        // The deadline is tested before the subtraction, which is unsigned and would wrap. With a
        // timeout of 5000 and 1200 ms gone, the wait lasts at most 3800.
        if (now >= deadline || !WaitForDebugEvent(&event, static_cast<DWORD>(deadline - now))) {
            TerminateProcess(process.hProcess, 1);
            DebugActiveProcessStop(process.dwProcessId);
            return run;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case OUTPUT_DEBUG_STRING_EVENT:
                run.debugOutput += ReadDebugString(process.hProcess, event.u.DebugString);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                // The debugger owns the file handle that comes with this event and has to close
                // it, as with the process event below.
                if (event.u.LoadDll.hFile) {
                    run.loadedDlls.push_back(FileNameOf(event.u.LoadDll.hFile));
                    CloseHandle(event.u.LoadDll.hFile);
                }
                break;
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's initial breakpoint is ours to pass; every other exception (C++ ones travel
                // as structured exceptions) is left to the child's own handlers.
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                run.finished = true;
                run.exitCode = event.u.ExitProcess.dwExitCode;
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
                return run;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
}
