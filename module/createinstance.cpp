/*
 * Builds the COM objects named in the factory table and turns the exceptions it expects into a
 * null return. The SDK libraries are resolved before the filter is constructed, so a missing one
 * ends the call before any filter exists.
 */
#include "module/createinstance.h"

#include <comdef.h>

#include <exception>
#include <new>

#include "common/classids.h"
#include "filter/sourcefilter.h"
#include "module/sdklibraries.h"
#include "platform/velto/vtlog.h"
#include "proppage/proppage.h"

CUnknown* CreateFilterOfEntry(int32_t entry, IUnknown* outer, HRESULT* result) {
    try {
        LocateSdkLibraries(GetModuleHandleW(nullptr));
        vtlog::LogEnable(true);
    } catch (const std::exception&) {
        return nullptr;
    }

    CQuorinGenICamSourceFilter* filter = nullptr;
    try {
        filter = new CQuorinGenICamSourceFilter(outer, result, CLSID_QuorinGenICamSource, entry);
    } catch (const std::bad_alloc&) {
        if (result)
            *result = E_OUTOFMEMORY;
        return nullptr;
    } catch (const _com_error& error) {
        if (result)
            *result = error.Error();
        return nullptr;
    }
    // The constructor can also report failure through result without throwing; the object then
    // exists and has to be deleted. Any code but S_OK, even S_FALSE, discards it.
    if (result && *result != S_OK) {
        delete filter;
        return nullptr;
    }
    return filter;
}

CUnknown* WINAPI CreateCameraSetupPage(IUnknown* outer, HRESULT* result) {
    try {
        return new CPropPage(outer);
    } catch (const std::bad_alloc&) {
        if (result)
            *result = E_OUTOFMEMORY;
        return nullptr;
    }
}
