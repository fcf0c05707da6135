#pragma once
// Registering a COM server DLL in the test prefix, the way an installer does (regsvr32) or by
// calling its entry point directly.

#include <windows.h>

#include <string>

// Runs "regsvr32.exe /s [/u] path" and gives its exit code (0 on success), or -1 when it could
// not be started or did not end within `timeoutMs`.
int RunRegsvr32(const std::wstring& dllPath, bool unregister, DWORD timeoutMs = 60000);

// Loads the DLL and calls DllRegisterServer or DllUnregisterServer in this process.
HRESULT CallRegistrationEntry(const std::wstring& dllPath, bool unregister);

// The full path of a file in the folder of the running executable (where the build puts every
// DLL of the project).
std::wstring PathBesideExecutable(const wchar_t* fileName);

// Registered with regsvr32 for its lifetime; unregistered again at the end.
class ScopedRegsvr32 {
public:
    explicit ScopedRegsvr32(std::wstring dllPath);
    ~ScopedRegsvr32();
    ScopedRegsvr32(const ScopedRegsvr32&) = delete;
    ScopedRegsvr32& operator=(const ScopedRegsvr32&) = delete;

    // The exit code of the registration.
    int RegisterResult() const { return m_registerResult; }

private:
    const std::wstring m_dllPath;
    const int m_registerResult;
};
