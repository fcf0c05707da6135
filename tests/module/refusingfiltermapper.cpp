#include "tests/module/refusingfiltermapper.h"

#include <strmif.h>
#include <uuids.h>

#include <wrl/client.h>

#include <atomic>
#include <new>

#include "common/classids.h"
#include "platform/dshow/adoptreference.h"

using Microsoft::WRL::ComPtr;

namespace {

// What RegisterFilter gives for the refused entry.
constexpr HRESULT kRefusedRegistration = E_ACCESSDENIED;

// Reference counting for the two small COM objects below.
template <typename Interface>
class CRefCounted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Virtual because Release deletes through this base, and the derived destructor must run to
    // release its system pointer.
    virtual ~CRefCounted() = default;

    HRESULT Answer(REFIID riid, REFIID own, void** object) {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == own) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at 1 for the creator, so a new object must be adopted into its ComPtr. A further
    // AddRef there would keep the count from reaching zero.
    std::atomic<ULONG> m_references{1};
};

class CRefusingFilterMapper final : public CRefCounted<IFilterMapper2> {
public:
    explicit CRefusingFilterMapper(ComPtr<IFilterMapper2> system) : m_system(std::move(system)) {}

    // Other interfaces are refused even if the system's mapper has them, since handing those out
    // would lead callers past the override of RegisterFilter.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return Answer(riid, IID_IFilterMapper2, object);
    }
    STDMETHODIMP CreateCategory(REFCLSID category, DWORD merit, LPCWSTR description) override {
        return m_system->CreateCategory(category, merit, description);
    }
    STDMETHODIMP UnregisterFilter(const CLSID* category, LPCOLESTR instance, REFCLSID filter) override {
        return m_system->UnregisterFilter(category, instance, filter);
    }
    STDMETHODIMP RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker, const CLSID* category,
                                LPCOLESTR instance, const REGFILTER2* record) override {
        // The category may be null, so it is tested before it is read. Entry 3 in another category
        // is forwarded, and so are the other entries in this one.
        if (filter == CLSID_QuorinGenICamSource3 && category && *category == CLSID_VideoInputDeviceCategory) {
            return kRefusedRegistration;
        }
        return m_system->RegisterFilter(filter, name, moniker, category, instance, record);
    }
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** filters, DWORD flags, BOOL exactMatch, DWORD merit,
                                     BOOL inputNeeded, DWORD inputTypeCount, const GUID* inputTypes,
                                     const REGPINMEDIUM* inputMedium, const CLSID* inputCategory, BOOL render,
                                     BOOL outputNeeded, DWORD outputTypeCount, const GUID* outputTypes,
                                     const REGPINMEDIUM* outputMedium, const CLSID* outputCategory) override {
        return m_system->EnumMatchingFilters(filters, flags, exactMatch, merit, inputNeeded, inputTypeCount, inputTypes,
                                             inputMedium, inputCategory, render, outputNeeded, outputTypeCount,
                                             outputTypes, outputMedium, outputCategory);
    }

private:
    const ComPtr<IFilterMapper2> m_system;
};

// Builds each stand-in around a mapper from the system's class object, fetched before the
// stand-in took the class's place.
class CRefusingFilterMapperFactory final : public CRefCounted<IClassFactory> {
public:
    explicit CRefusingFilterMapperFactory(ComPtr<IClassFactory> system) : m_system(std::move(system)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override { return Answer(riid, IID_IClassFactory, object); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        // The output is cleared before the remaining checks, so each later failure leaves the
        // caller with null.
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ComPtr<IFilterMapper2> system;
        const HRESULT hr = m_system->CreateInstance(nullptr, IID_PPV_ARGS(&system));
        if (FAILED(hr))
            return hr;
        const ComPtr<CRefusingFilterMapper> mapper = AdoptReference(new (std::nothrow) CRefusingFilterMapper(system));
        if (!mapper)
            return E_OUTOFMEMORY;
        // The query raises the count from 1 to 2, and the local pointer drops it to 1 on return,
        // which is the caller's. If the query fails, that same release destroys the mapper.
        return mapper->QueryInterface(riid, object);
    }
    // No lock is counted: the reference COM holds for the registration keeps the factory alive
    // until it is revoked.
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    const ComPtr<IClassFactory> m_system;
};

}  // namespace

ScopedRefusingFilterMapper::ScopedRefusingFilterMapper() {
    ComPtr<IClassFactory> system;
    m_result = CoGetClassObject(CLSID_FilterMapper2, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(&system));
    if (FAILED(m_result))
        return;
    const ComPtr<CRefusingFilterMapperFactory> factory =
        AdoptReference(new (std::nothrow) CRefusingFilterMapperFactory(system));
    if (!factory) {
        m_result = E_OUTOFMEMORY;
        return;
    }
    // Multiple use lets one registration serve repeated creations. COM takes its own reference, so
    // the local pointer may go.
    m_result =
        CoRegisterClassObject(CLSID_FilterMapper2, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
}

ScopedRefusingFilterMapper::~ScopedRefusingFilterMapper() {
    // The cookie is valid only after a successful registration. COM must still be initialised on
    // this thread, so declare this object after the one that initialises it.
    if (SUCCEEDED(m_result))
        CoRevokeClassObject(m_cookie);
}
