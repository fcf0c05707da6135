/*
 * Loads the control library by its full path beside this module, finds its create and destroy
 * entries by ordinal and wraps them in one object. Get does this once, while its static is
 * initialised, and later calls return the stored pointer. A null result is stored as well, so a
 * failed load is not tried again in this process.
 */
#include "proppage/configtreelibrary.h"

#include <shlwapi.h>

#include "platform/dshow/modulestate.h"

namespace {

HMODULE LoadNextToThisModule(const wchar_t* library) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, so a length of
    // MAX_PATH means an incomplete path.
    if (length == 0 || length >= MAX_PATH || !PathRemoveFileSpecW(path))
        return nullptr;
    if (!PathAppendW(path, library))
        return nullptr;
    // Its own dependencies, the camera SDK's libraries, lie in the same folder.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <class Function>
Function Entry(HMODULE library, int ordinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

const ConfigTreeLibrary* ConfigTreeLibrary::Get() {
    static const ConfigTreeLibrary* const library = []() -> const ConfigTreeLibrary* {
        const HMODULE module = LoadNextToThisModule(kConfigTreeLibrary);
        if (!module)
            return nullptr;
        const auto create = Entry<CreateConfigTreeControlFunction>(module, kCreateConfigTreeControlOrdinal);
        const auto destroy = Entry<DestroyConfigTreeControlFunction>(module, kDestroyConfigTreeControlOrdinal);
        if (!create || !destroy) {
            // Nothing keeps the module's handle after this, so it is released here; on success it
            // stays loaded because the entries point into it.
            FreeLibrary(module);
            return nullptr;
        }
        static const ConfigTreeLibrary loaded(create, destroy);
        return &loaded;
    }();
    return library;
}

ConfigTreeControl* ConfigTreeLibrary::Create() const {
    ConfigTreeControl* control = nullptr;
    if (m_create(&control) != S_OK)
        return nullptr;
    return control;
}

void ConfigTreeLibrary::Destroy(ConfigTreeControl* control) const {
    m_destroy(control);
}
