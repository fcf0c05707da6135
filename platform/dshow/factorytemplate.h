#pragma once
// One creatable class of a module: the module defines the table g_Templates / g_cTemplates, which
// the class factory, DllGetClassObject and AMovieDllRegisterServer2 read.

#include <windows.h>

#include "platform/dshow/setup.h"

class CUnknown;

// Creates an object with no reference yet. `result` is preset to S_OK; a function that returns
// no object may leave a failure code in it.
using LPFNNewCOMObject = CUnknown*(WINAPI*)(IUnknown* outer, HRESULT* result);
// Called with TRUE at process attach and FALSE at detach.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    bool IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
    CUnknown* CreateInstance(IUnknown* outer, HRESULT* result) const { return m_lpfnNew(outer, result); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;
