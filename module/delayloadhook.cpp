#include <windows.h>

#include <delayimp.h>
#include <shlwapi.h>

#include <cstdlib>

#include "module/errormode.h"
#include "module/sdklibraries.h"

namespace {

PfnDliHook g_previousNotifyHook = nullptr;

const bool g_notifyHookInstalled = [] {
    g_previousNotifyHook = __pfnDliNotifyHook2;
    __pfnDliNotifyHook2 = DelayLoadNotifyHook;
    return true;
}();

// The file `library` in this module's own directory; false when the path cannot be formed.
bool PathNextToThisModule(const char* library, wchar_t (&path)[MAX_PATH]) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&DelayLoadNotifyHook), &self)) {
        return false;
    }
    wchar_t directory[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !PathRemoveFileSpecW(directory))
        return false;
    wchar_t name[MAX_PATH];
    size_t converted = 0;
    if (mbstowcs_s(&converted, name, library, _TRUNCATE) != 0 && converted == 0)
        return false;
    return PathCombineW(path, directory, name) != nullptr;
}

HMODULE LoadPreferringThisModulesDirectory(const char* library) {
    ErrorModeScope errorMode(SEM_FAILCRITICALERRORS);
    wchar_t path[MAX_PATH];
    if (PathIsRelativeA(library)) {
        if (!PathNextToThisModule(library, path))
            return nullptr;
    } else {
        size_t converted = 0;
        if (mbstowcs_s(&converted, path, library, _TRUNCATE) != 0 && converted == 0)
            return nullptr;
    }
    // Its own dependencies are then looked for in its directory first.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, DelayLoadInfo* info) {
    if (notification == dliNotePreLoadLibrary) {
        // With none, the helper loads the plain name through the normal search order.
        return reinterpret_cast<FARPROC>(LoadPreferringThisModulesDirectory(info->szDll));
    }
    return g_previousNotifyHook ? g_previousNotifyHook(notification, info) : nullptr;
}
