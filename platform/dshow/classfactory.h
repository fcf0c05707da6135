#pragma once
// The class object of one factory template.

#include <windows.h>
#include <unknwn.h>

#include "platform/dshow/factorytemplate.h"
#include "platform/dshow/unknown.h"

class CClassFactory : public CUnknown, public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* factoryTemplate);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // A creation function that returns no object gives the failure it left in its result
    // variable, or E_OUTOFMEMORY when it left none.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    const CFactoryTemplate* const m_template;
};
