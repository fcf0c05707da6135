#include "platform/dshow/dllentry.h"

#include <new>

#include "platform/dshow/classfactory.h"
#include "platform/dshow/factorytemplate.h"
#include "platform/dshow/modulestate.h"

namespace {

void CallInitRoutines(BOOL loading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        if (g_Templates[i].m_lpfnInit)
            g_Templates[i].m_lpfnInit(loading, g_Templates[i].m_ClsID);
    }
}

}  // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            g_hInst = instance;
            DisableThreadLibraryCalls(instance);
            CallInitRoutines(TRUE);
            break;
        case DLL_PROCESS_DETACH:
            CallInitRoutines(FALSE);
            break;
        default:
            break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;

    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(clsid))
            continue;
        auto* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->NonDelegatingAddRef();
        const HRESULT hr = factory->NonDelegatingQueryInterface(riid, ppv);
        factory->NonDelegatingRelease();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return KitLiveObjects() == 0 && KitServerLocks() == 0 ? S_OK : S_FALSE;
}
