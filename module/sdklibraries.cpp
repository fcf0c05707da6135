/*
 * Loads the camera SDK libraries and resolves their imports, so that a missing file shows up as an
 * error here and not at the first SDK call. LocateSdkLibraries sets the DLL directory for the
 * duration of the load, then LoadSdkLibraryImports goes through the list and stops at the first
 * failure. The failure is written to the debugger output, and the library's name comes back to be
 * put into the exception.
 */
#include "module/sdklibraries.h"

#include <stdexcept>

#include "module/delayimports.h"
#include "module/errormode.h"

namespace {

// Each name must match one stored in a delay-import descriptor; otherwise LoadAllDelayImports
// answers E_INVALIDARG and the library counts as failed.
constexpr const char* kSdkLibraries[] = {
    "GenApi_MD_VC141_v3_1_Quorin_velto.dll",
    "GCBase_MD_VC141_v3_1_Quorin_velto.dll",
    "VeltoBase_v6_1.dll",
};
constexpr const char* kProbeLibrary = "VeltoBase_v6_1.dll";

void ReportDelayLoadFailure(const DelayLoadFailure& failure) {
    // wsprintfA writes at most 1024 characters, the size of this buffer.
    char message[1024];
    if (failure.code == kDelayLoadModuleNotFound) {
        wsprintfA(message, "Fatal error. The dll '%hs' could not be found.\nApplication will exit.\n",
                  failure.library.c_str());
    } else if (failure.importByName) {
        wsprintfA(message, "Fatal error. The function '%hs' was not found in Dll '%hs'\nApplication will exit.\n",
                  failure.functionName.c_str(), failure.library.c_str());
    } else {
        wsprintfA(message,
                  "Fatal error. the function ordinal %d was not found in Dll '%hs'\nApplication will "
                  "exit.\n",
                  static_cast<int>(failure.ordinal), failure.library.c_str());
    }
    OutputDebugStringA(message);
}

// The process's DLL directory, put back as it was when the scope ends.
class DllDirectoryScope {
public:
    explicit DllDirectoryScope(const char* directory) {
        m_hadDirectory = GetDllDirectoryA(MAX_PATH, m_previous) != 0;
        SetDllDirectoryA(directory);
    }
    ~DllDirectoryScope() {
        // An empty text would take the current directory out of the search; none restores the
        // default order.
        SetDllDirectoryA(m_hadDirectory ? m_previous : nullptr);
    }
    DllDirectoryScope(const DllDirectoryScope&) = delete;
    DllDirectoryScope& operator=(const DllDirectoryScope&) = delete;

private:
    char m_previous[MAX_PATH] = {};
    bool m_hadDirectory = false;
};

}  // namespace

std::optional<std::string> LoadSdkLibraryImports() {
    // Keeps Windows from showing a message box for a critical error while a library is loaded; the
    // failure goes back to the caller instead.
    ErrorModeScope errorMode(SEM_FAILCRITICALERRORS);
    for (const char* library : kSdkLibraries) {
        try {
            if (FAILED(LoadAllDelayImports(library)))
                return library;
        } catch (const DelayLoadFailure& failure) {
            ReportDelayLoadFailure(failure);
            return library;
        }
    }
    return std::nullopt;
}

void LocateSdkLibraries(HMODULE hostModule) {
    char directory[MAX_PATH] = {};
    GetModuleFileNameA(hostModule, directory, MAX_PATH);
    // Cuts the file name off: "C:\Apps\host.exe" becomes "C:\Apps".
    if (char* lastBackslash = strrchr(directory, '\\'))
        *lastBackslash = '\0';

    // Must outlive the load below, since the normal search order consults this directory. The
    // previous setting comes back on the throwing path too.
    DllDirectoryScope dllDirectory(directory);

    // Only for the message: whether the normal search finds the SDK at all.
    HMODULE probe = LoadLibraryExA(kProbeLibrary, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Only the reference is given up; the handle value is still printed below, where zero means
    // the probe found nothing.
    if (probe)
        FreeLibrary(probe);

    if (const auto failed = LoadSdkLibraryImports()) {
        char message[1024];
        wsprintfA(message,
                  "The DLL '%hs' or one of its dependencies could not be found. "
                  "LoadLibResult=%x(%x)\n\n",
                  failed->c_str(), static_cast<unsigned>(reinterpret_cast<UINT_PTR>(probe)),
                  LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        throw std::runtime_error(message);
    }
}
