#include "platform/dshow/classfactory.h"

#include <new>

#include "platform/dshow/modulestate.h"

CClassFactory::CClassFactory(const CFactoryTemplate* factoryTemplate)
    : CUnknown(L"Class factory", nullptr), m_template(factoryTemplate) {}

STDMETHODIMP CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IClassFactory)
        return GetInterface(static_cast<IClassFactory*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregating caller must take the inner unknown, or it could never release us.
    if (outer && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;

    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
    try {
        object = m_template->CreateInstance(outer, &hr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!object)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete object;
        return hr;
    }

    // The new object has no reference yet: hold one while asking for the interface, so that a
    // failed query destroys it.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock) {
    KitLockServer(lock != FALSE);
    return S_OK;
}
