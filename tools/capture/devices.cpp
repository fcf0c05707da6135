/*
 * Finds video capture devices and makes filters of them. ListCaptureDevices reads names and
 * monikers without opening a device, FindCaptureDevice picks an entry from that list, and
 * CreateDeviceFilter binds the entry's moniker, which is where a device can refuse. COM must be
 * initialised on the calling thread.
 */
#include "tools/capture/devices.h"

#include <oleauto.h>
#include <uuids.h>

#include <cwchar>
#include <optional>

#include "tools/capture/errortext.h"
#include "tools/capture/options.h"

using Microsoft::WRL::ComPtr;

namespace {

// Gives an empty name when the property cannot be read, so a nameless device still takes its place
// in the list.
std::wstring FriendlyName(IMoniker* moniker) {
    ComPtr<IPropertyBag> properties;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&properties))))
        return L"";
    VARIANT name;
    VariantInit(&name);
    std::wstring text;
    if (SUCCEEDED(properties->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR) {
        text.assign(name.bstrVal, SysStringLen(name.bstrVal));
    }
    // Frees the string that Read allocated, so it has to come after the copy.
    VariantClear(&name);
    return text;
}

std::wstring NamesOf(const std::vector<CaptureDevice>& devices) {
    std::wstring names;
    for (const CaptureDevice& device : devices)
        names += (names.empty() ? L"" : L", ") + device.name;
    return names;
}

}  // namespace

std::vector<CaptureDevice> ListCaptureDevices() {
    ComPtr<ICreateDevEnum> enumerator;
    ThrowIfFailed(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&enumerator)),
                  L"the system device enumerator is not available");
    ComPtr<IEnumMoniker> monikers;
    const HRESULT hr = enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    ThrowIfFailed(hr, L"the video capture devices cannot be listed");
    std::vector<CaptureDevice> devices;
    if (hr != S_OK || !monikers)
        return devices;  // S_FALSE: the category is empty
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        devices.push_back({FriendlyName(moniker.Get()), moniker});
        moniker.Reset();
    }
    return devices;
}

// The result refers into the caller's vector and is valid only as long as that stays alive and
// unchanged.
const CaptureDevice& FindCaptureDevice(const std::vector<CaptureDevice>& devices, const std::wstring& choice) {
    if (devices.empty()) {
        throw CaptureError(
            L"no video capture device is installed (is the filter registered? "
            L"./quorin register does it)");
    }
    if (choice.empty())
        return devices.front();
    // A choice that parses as a position is not tried as a name. With two devices, positions 0 and
    // 1 are found and 2 throws.
    if (const std::optional<size_t> position = ParseListPosition(choice)) {
        if (*position < devices.size())
            return devices[*position];
        throw CaptureError(L"there is no device " + choice + L": " + std::to_wstring(devices.size()) +
                           L" device(s) are installed (" + NamesOf(devices) + L")");
    }
    for (const CaptureDevice& device : devices) {
        if (device.name == choice)
            return device;
    }
    // A second pass, so that an exact match later in the list wins: for "Cam", a list of "cam" and
    // "Cam" gives the second.
    for (const CaptureDevice& device : devices) {
        if (_wcsicmp(device.name.c_str(), choice.c_str()) == 0)
            return device;
    }
    throw CaptureError(L"no video capture device is named \"" + choice + L"\" (installed: " + NamesOf(devices) + L")");
}

ComPtr<IBaseFilter> CreateDeviceFilter(const CaptureDevice& device) {
    ComPtr<IBaseFilter> filter;
    // Clears the thread's COM error object, so that the reason read after a failed bind is not one
    // left by an earlier call.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = device.moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter));
    // A camera device that finds no free camera refuses to be created at all; why the camera it
    // tried did not open, when the device says (a description that cannot be used, say).
    if (FAILED(hr)) {
        const std::wstring reason = ErrorInfoText();
        throw CaptureError(L"no camera: the device \"" + device.name + L"\" cannot be opened" +
                           (reason.empty()
                                ? L" (is a camera connected, and not in use by another program?): " + HResultText(hr)
                                : L": " + reason));
    }
    return filter;
}
