// A host process for the SDK-loading tests: loads the module named on its command line, creates
// one filter of the first entry and exits with the creation's result. It reports on the debugger
// output whether the process's error mode and DLL directory came back as they were.
#include <windows.h>
#include <strmif.h>

#include <cwchar>

#include "common/classids.h"

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

HRESULT CreateFilter(const wchar_t* modulePath) {
    HMODULE module = LoadLibraryW(modulePath);
    if (!module)
        return HRESULT_FROM_WIN32(GetLastError());
    auto getClassObject =
        reinterpret_cast<GetClassObjectFunction>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(CLSID_QuorinGenICamSource, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    IBaseFilter* filter = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (filter)
        filter->Release();
    factory->Release();
    return hr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return E_INVALIDARG;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const UINT errorMode = SEM_NOOPENFILEERRORBOX;
    SetErrorMode(errorMode);
    wchar_t dllDirectoryBefore[MAX_PATH] = {};
    GetDllDirectoryW(MAX_PATH, dllDirectoryBefore);

    const HRESULT hr = CreateFilter(argv[1]);

    wchar_t dllDirectoryAfter[MAX_PATH] = {};
    GetDllDirectoryW(MAX_PATH, dllDirectoryAfter);
    OutputDebugStringA(GetErrorMode() == errorMode ? "host: error mode kept\n" : "host: error mode changed\n");
    OutputDebugStringA(wcscmp(dllDirectoryBefore, dllDirectoryAfter) == 0 ? "host: DLL directory kept\n"
                                                                          : "host: DLL directory changed\n");
    CoUninitialize();
    return static_cast<int>(hr);
}
