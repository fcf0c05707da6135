#include "tests/support/devices.h"

#include <oleauto.h>
#include <uuids.h>
#include <vfwmsgs.h>

using Microsoft::WRL::ComPtr;

namespace {

class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&m_value); }
    ~ScopedVariant() { VariantClear(&m_value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT* Get() { return &m_value; }

private:
    VARIANT m_value;
};

// Calls `visit(moniker, friendlyName)` for each device until it returns true.
template <typename Visit>
HRESULT ForEachDevice(REFCLSID category, Visit visit) {
    ComPtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&devices));
    if (FAILED(hr))
        return hr;
    ComPtr<IEnumMoniker> monikers;
    hr = devices->CreateClassEnumerator(category, &monikers, 0);
    if (hr != S_OK)
        return SUCCEEDED(hr) ? S_FALSE : hr;  // S_FALSE: the category is empty

    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> properties;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&properties))))
            continue;
        ScopedVariant name;
        if (FAILED(properties->Read(L"FriendlyName", name.Get(), nullptr)) || name.Get()->vt != VT_BSTR) {
            continue;
        }
        if (visit(moniker.Get(), std::wstring(name.Get()->bstrVal)))
            return S_OK;
    }
    return S_FALSE;
}

}  // namespace

std::vector<std::wstring> DeviceNames(REFCLSID category) {
    std::vector<std::wstring> names;
    ForEachDevice(category, [&](IMoniker*, const std::wstring& name) {
        names.push_back(name);
        return false;
    });
    return names;
}

HRESULT BindDevice(REFCLSID category, const std::wstring& friendlyName, ComPtr<IBaseFilter>* filter) {
    HRESULT bound = VFW_E_NOT_FOUND;
    const HRESULT hr = ForEachDevice(category, [&](IMoniker* moniker, const std::wstring& name) {
        if (name != friendlyName)
            return false;
        bound = moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(filter->ReleaseAndGetAddressOf()));
        return true;
    });
    return FAILED(hr) ? hr : bound;
}
