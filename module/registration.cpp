// Registration of the module: the kit's COM server keys for every entry, then the four filter
// entries moved from the DirectShow Filters category into the video capture source category,
// where hosts look for capture devices, and the type library embedded in the module's file.
// Problems are reported on the debugger output.
#include <windows.h>
#include <oleauto.h>
#include <strmif.h>
#include <uuids.h>

#include <wrl/client.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "module/filterentries.h"
#include "platform/dshow/modulestate.h"
#include "platform/dshow/registration.h"
#include "quorin.h"

using Microsoft::WRL::ComPtr;

namespace {

// Each architecture's module registers, and removes, its own half of the type library's keys.
constexpr SYSKIND kTypeLibraryPlatform = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

void LogRegistration(const char* format, ...) {
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    _vsnprintf(message, sizeof(message) - 1, format, arguments);
    va_end(arguments);
    message[sizeof(message) - 1] = '\0';
    OutputDebugStringA(message);
}

// COM for the calling thread of the registration tool, for the lifetime of a scope.
class ComScope {
public:
    ComScope() : m_result(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    HRESULT Result() const { return m_result; }

private:
    const HRESULT m_result;
};

HRESULT CreateFilterMapper(ComPtr<IFilterMapper2>* mapper) {
    const HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(mapper->ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        LogRegistration("Can't create FilterMapper2 Object, Error %#x!", hr);
    return hr;
}

REGFILTER2 CaptureSourceRecord(const AMOVIESETUP_FILTER& entry) {
    REGFILTER2 record = {};
    record.dwVersion = 1;
    record.dwMerit = entry.dwMerit;
    record.cPins = entry.nPins;
    record.rgPins = entry.lpPin;
    return record;
}

// The ANSI form of a path, for messages only.
std::string NarrowPath(const wchar_t* path) {
    char narrow[MAX_PATH * 2];
    if (!WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof(narrow), nullptr, nullptr)) {
        return {};
    }
    return narrow;
}

// The path is taken in UTF-16 straight away, so that a folder name outside the ANSI code page
// still names this file; a path cut at MAX_PATH would name another one and counts as a failure.
HRESULT RegisterEmbeddedTypeLibrary() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        LogRegistration("GetModulehandle failed. Err=%#x!\n", GetLastError());
        return E_HANDLE;
    }
    // Held only to be released: the registration is what is wanted.
    ComPtr<ITypeLib> loaded;
    const HRESULT hr = LoadTypeLibEx(path, REGKIND_REGISTER, loaded.GetAddressOf());
    if (FAILED(hr)) {
        LogRegistration("LoadTypeLibEx for '%s' failed with Error %#x!\n", NarrowPath(path).c_str(), hr);
    }
    return hr;
}

}  // namespace

STDAPI DllRegisterServer() {
    const ComScope com;
    if (FAILED(com.Result())) {
        LogRegistration("CoInitialize failed! Error %#x!\n", com.Result());
        return com.Result();
    }
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr)) {
        LogRegistration("AMovieDllRegisterServer2 failed with Error %#x!\n", hr);
        return hr;
    }
    ComPtr<IFilterMapper2> mapper;
    hr = CreateFilterMapper(&mapper);
    if (FAILED(hr))
        return hr;

    const auto entries = FilterEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const HRESULT removed = mapper->UnregisterFilter(nullptr, nullptr, *entries[i].clsID);
        if (FAILED(removed) && i == 0) {
            LogRegistration(
                "IFilterMapper2::UnregisterFilter for DirectShow Filters category failed "
                "with Error %#x!\n",
                removed);
        } else if (FAILED(removed)) {
            LogRegistration(
                "IFilterMapper2::UnregisterFilter %d for DirectShow Filters category "
                "failed with Error %#x!\n",
                static_cast<int>(i + 1), removed);
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const REGFILTER2 record = CaptureSourceRecord(entries[i]);
        const HRESULT registered = mapper->RegisterFilter(*entries[i].clsID, entries[i].strName, nullptr,
                                                          &CLSID_VideoInputDeviceCategory, entries[i].strName, &record);
        if (FAILED(registered) && i == 0) {
            LogRegistration("IFilterMapper2::RegisterFilter failed with Error %#x!\n", registered);
            return registered;
        }
        if (FAILED(registered)) {
            LogRegistration("IFilterMapper2::RegisterFilter %d failed with Error %#x!\n", static_cast<int>(i + 1),
                            registered);
        }
    }
    mapper.Reset();
    // A library that cannot be registered leaves the filters registered; its result is the answer.
    return RegisterEmbeddedTypeLibrary();
}

STDAPI DllUnregisterServer() {
    const ComScope com;
    if (FAILED(com.Result())) {
        LogRegistration("CoInitialize failed! Error %#x!\n", com.Result());
        return com.Result();
    }
    int failures = 0;
    const HRESULT typeLibrary =
        UnRegisterTypeLib(LIBID_QuorinGenICamSource, 1, 0, LOCALE_NEUTRAL, kTypeLibraryPlatform);
    if (FAILED(typeLibrary)) {
        LogRegistration("UnregisterTypeLib failed with Error %#x!\n", typeLibrary);
        ++failures;
    }
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CreateFilterMapper(&mapper))) {
        ++failures;
    } else {
        const auto entries = FilterEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const HRESULT hr =
                mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, entries[i].strName, *entries[i].clsID);
            if (FAILED(hr)) {
                ++failures;
                if (i == 0) {
                    LogRegistration("IFilterMapper2::UnregisterFilter failed! Error %#x!", hr);
                } else {
                    LogRegistration("IFilterMapper2::UnregisterFilter %d failed! Error %#x!", static_cast<int>(i + 1),
                                    hr);
                }
            }
        }
        mapper.Reset();
    }
    const HRESULT hr = AMovieDllRegisterServer2(FALSE);
    if (FAILED(hr)) {
        LogRegistration("AMovieDllRegisterServer2(FALSE) failed with Error %#x!\n", hr);
        ++failures;
    }
    if (failures == 0)
        return hr;
    return failures <= 2 ? S_FALSE : E_FAIL;
}
