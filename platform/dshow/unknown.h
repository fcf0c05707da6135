#pragma once
// The delegating IUnknown pattern: an object answers its own interfaces through its
// non-delegating unknown, and every interface it hands out forwards QueryInterface, AddRef and
// Release to the owning unknown (the outer object when aggregated, itself otherwise).

#include <windows.h>
#include <unknwn.h>

// Same slot layout as IUnknown, so that a pointer to it can be handed out as the inner IUnknown.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // The object name is the caller's label for diagnostics; the kit does not keep it.
    CUnknown(const wchar_t* objectName, IUnknown* outer);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return m_pUnknown; }

protected:
    volatile LONG m_cRef = 0;

private:
    IUnknown* const m_pUnknown;  // not counted: the owner outlives us
};

// Hands out `unknown` through `ppv` with one reference added.
HRESULT GetInterface(IUnknown* unknown, void** ppv);

// The non-delegating unknown seen as a plain IUnknown (the identity of a non-aggregated object).
inline IUnknown* AsInnerUnknown(INonDelegatingUnknown* unknown) {
    return reinterpret_cast<IUnknown*>(unknown);
}

// Interfaces of a CUnknown-derived class forward to the owning unknown.
#define DECLARE_IUNKNOWN                                            \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { \
        return GetOwner()->QueryInterface(riid, ppv);               \
    }                                                               \
    STDMETHODIMP_(ULONG) AddRef() override {                        \
        return GetOwner()->AddRef();                                \
    }                                                               \
    STDMETHODIMP_(ULONG) Release() override {                       \
        return GetOwner()->Release();                               \
    }
