#pragma once
// The product module loaded into a test process the way COM loads an in-process server, from the
// folder of the test executable, without the registry.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

class SourceModule {
public:
    // Loaded on first use and kept for the rest of the process.
    static SourceModule& Get();

    // IClassFactory::CreateInstance of the class object of `clsid`.
    HRESULT Create(REFCLSID clsid, REFIID riid, void** object);
    // A filter of the first entry (or of `clsid`).
    HRESULT CreateFilter(Microsoft::WRL::ComPtr<IBaseFilter>* filter);
    HRESULT CreateFilter(REFCLSID clsid, Microsoft::WRL::ComPtr<IBaseFilter>* filter);
    HRESULT CanUnloadNow();

    HMODULE Handle() const { return m_module; }

private:
    SourceModule();

    HMODULE m_module = nullptr;
    HRESULT(STDAPICALLTYPE* m_getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* m_canUnloadNow)() = nullptr;
};

inline constexpr wchar_t kSourceModuleFile[] = L"QuorinGenICamSource_v6_1.ax";
