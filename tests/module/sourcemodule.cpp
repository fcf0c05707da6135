/*
 * Loads the module once, from the test executable's folder, and creates its objects through the
 * exported class factory function; a failed load or lookup stays as a null pointer, which the
 * later calls turn into ERROR_MOD_NOT_FOUND.
 */
#include "tests/module/sourcemodule.h"

#include "common/classids.h"
#include "tests/support/dllregistration.h"

using Microsoft::WRL::ComPtr;

SourceModule& SourceModule::Get() {
    // Initialised once even when threads arrive together; the class has no destructor, so nothing
    // here ever frees the module.
    static SourceModule module;
    return module;
}

SourceModule::SourceModule() {
    m_module = LoadLibraryW(PathBesideExecutable(kSourceModuleFile).c_str());
    if (!m_module)
        return;
    m_getClassObject = reinterpret_cast<decltype(m_getClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
    m_canUnloadNow = reinterpret_cast<decltype(m_canUnloadNow)>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
}

HRESULT SourceModule::Create(REFCLSID clsid, REFIID riid, void** object) {
    if (!m_getClassObject)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    ComPtr<IClassFactory> factory;
    const HRESULT hr = m_getClassObject(clsid, IID_PPV_ARGS(&factory));
    if (FAILED(hr))
        return hr;
    return factory->CreateInstance(nullptr, riid, object);
}

HRESULT SourceModule::CreateFilter(ComPtr<IBaseFilter>* filter) {
    return CreateFilter(CLSID_QuorinGenICamSource, filter);
}

HRESULT SourceModule::CreateFilter(REFCLSID clsid, ComPtr<IBaseFilter>* filter) {
    // Whatever the caller's pointer held is released before the creation, so it is gone even when
    // the creation fails.
    return Create(clsid, IID_PPV_ARGS(filter->ReleaseAndGetAddressOf()));
}

HRESULT SourceModule::CanUnloadNow() {
    return m_canUnloadNow ? m_canUnloadNow() : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}
