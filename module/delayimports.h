// Resolving every import of one delay-loaded library at once.
//
// The linker used here leaves the image's delay-import directory empty, so the runtime's own
// load-all operation cannot find the descriptors; the module names them itself (they come from
// the delay-import libraries generated at build time) and runs the runtime's delay-load helper on
// each of their import slots.
#pragma once

#include <windows.h>

#include <string>

// A library or function the delay-load helper could not resolve.
struct DelayLoadFailure {
    DWORD code;  // kDelayLoadModuleNotFound or kDelayLoadProcNotFound
    std::string library;
    bool importByName = true;  // the missing function: its name, or its ordinal
    std::string functionName;
    DWORD ordinal = 0;
};

inline constexpr DWORD kDelayLoadModuleNotFound = 0xC06D007E;
inline constexpr DWORD kDelayLoadProcNotFound = 0xC06D007F;

// Resolves every delay import of `library` (one of the module's delay-loaded library names,
// compared without regard to case). Throws DelayLoadFailure when the library or one of its
// functions cannot be found; E_INVALIDARG for a library the module does not delay-load.
HRESULT LoadAllDelayImports(const char* library);
