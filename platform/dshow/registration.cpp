#include "platform/dshow/registration.h"

#include <objbase.h>

#include <string>

#include "platform/dshow/factorytemplate.h"
#include "platform/dshow/filtersetup.h"
#include "platform/dshow/modulestate.h"

namespace {

// COM for the duration of a registration call; a thread that already has it keeps it as it is.
class ComScope {
public:
    ComScope() : m_hr(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    HRESULT Result() const { return m_hr == RPC_E_CHANGED_MODE ? S_OK : m_hr; }

private:
    const HRESULT m_hr;
};

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* Receive() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

HRESULT FromWin32(LSTATUS status) {
    return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

std::wstring ClsidKeyPath(REFCLSID clsid) {
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

HRESULT SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return FromWin32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes));
}

HRESULT CreateKey(HKEY parent, const std::wstring& path, RegistryKey* key) {
    return FromWin32(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                     key->Receive(), nullptr));
}

HRESULT RegisterServerKeys(const CFactoryTemplate& entry, const std::wstring& modulePath) {
    RegistryKey classKey;
    HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, ClsidKeyPath(*entry.m_ClsID), &classKey);
    if (SUCCEEDED(hr))
        hr = SetStringValue(classKey.Get(), nullptr, entry.m_Name);
    if (FAILED(hr))
        return hr;

    RegistryKey serverKey;
    hr = CreateKey(classKey.Get(), L"InprocServer32", &serverKey);
    if (SUCCEEDED(hr))
        hr = SetStringValue(serverKey.Get(), nullptr, modulePath);
    if (SUCCEEDED(hr))
        hr = SetStringValue(serverKey.Get(), L"ThreadingModel", L"Both");
    return hr;
}

HRESULT RemoveServerKeys(const CFactoryTemplate& entry) {
    const HRESULT hr = FromWin32(RegDeleteTreeW(HKEY_CLASSES_ROOT, ClsidKeyPath(*entry.m_ClsID).c_str()));
    return IsAbsentEntry(hr) ? S_OK : hr;
}

HRESULT ModulePath(std::wstring* path) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_hInst, buffer, MAX_PATH);
    if (length == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    if (length == MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    path->assign(buffer, length);
    return S_OK;
}

HRESULT RegisterFilters(bool doRegister) {
    HRESULT first = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER* setup = g_Templates[i].m_pAMovieSetup_Filter;
        if (!setup)
            continue;
        const HRESULT hr = RegisterFilterSetup(*setup, doRegister);
        if (FAILED(hr) && doRegister)
            return hr;
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL doRegister) {
    const ComScope com;
    if (FAILED(com.Result()))
        return com.Result();

    if (!doRegister) {
        HRESULT first = RegisterFilters(false);
        for (int i = 0; i < g_cTemplates; ++i) {
            const HRESULT hr = RemoveServerKeys(g_Templates[i]);
            if (FAILED(hr) && SUCCEEDED(first))
                first = hr;
        }
        return first;
    }

    std::wstring modulePath;
    HRESULT hr = ModulePath(&modulePath);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < g_cTemplates; ++i) {
        hr = RegisterServerKeys(g_Templates[i], modulePath);
        if (FAILED(hr))
            return hr;
    }
    return RegisterFilters(true);
}
