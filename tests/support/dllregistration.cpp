#include "tests/support/dllregistration.h"

#include <utility>
#include <vector>

namespace {

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle() {
        if (m_handle)
            CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::wstring& path) : m_module(LoadLibraryW(path.c_str())) {}
    ~LoadedLibrary() {
        if (m_module)
            FreeLibrary(m_module);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module;
};

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

int RunRegsvr32(const std::wstring& dllPath, bool unregister, DWORD timeoutMs) {
    const std::wstring program = SystemProgram(L"regsvr32.exe");
    std::wstring commandLine = L"\"" + program + L"\" /s " + (unregister ? L"/u " : L"") + L"\"" + dllPath + L"\"";
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    const OwnedHandle processHandle(process.hProcess);
    const OwnedHandle threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.Get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(processHandle.Get(), 1);
        return -1;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    return static_cast<int>(exitCode);
}

HRESULT CallRegistrationEntry(const std::wstring& dllPath, bool unregister) {
    const LoadedLibrary library(dllPath);
    if (!library.Get())
        return HRESULT_FROM_WIN32(GetLastError());
    using Entry = HRESULT(STDAPICALLTYPE*)();
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
        GetProcAddress(library.Get(), unregister ? "DllUnregisterServer" : "DllRegisterServer")));
    if (!entry)
        return HRESULT_FROM_WIN32(GetLastError());
    return entry();
}

std::wstring PathBesideExecutable(const wchar_t* fileName) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + fileName;
}

ScopedRegsvr32::ScopedRegsvr32(std::wstring dllPath)
    : m_dllPath(std::move(dllPath)), m_registerResult(RunRegsvr32(m_dllPath, false)) {}

ScopedRegsvr32::~ScopedRegsvr32() {
    RunRegsvr32(m_dllPath, true);
}
