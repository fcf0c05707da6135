#pragma once
// A stand-in of the filter's camera-selection interface, for camera lists the emulation cannot
// make (none at all, a camera without a friendly name or without an identifier, one that cannot be
// opened), and for counting the selections a host makes.

#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "quorin.h"

struct FakeCamera {
    std::wstring identifier;
    std::wstring friendlyName;
    bool opens = true;
    // Why it does not open, as the thread's error information; none when empty.
    std::wstring reason = {};
};

// Leaves reason as the thread's error information, as the filter does for a camera that fails.
inline void SetErrorReason(const std::wstring& reason) {
    Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    create->SetDescription(const_cast<wchar_t*>(reason.c_str()));
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
        SetErrorInfo(0, info.Get());
}

// Lives on the test's stack: references are not counted.
class FakeCameraSource : public IQuorinGenICamSource {
public:
    explicit FakeCameraSource(std::vector<FakeCamera> cameras, int open = -1)
        : cameras(std::move(cameras)), open(open) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IQuorinGenICamSource) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IQuorinGenICamSource*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetCameraCount(LONG* count) override {
        *count = LONG(cameras.size());
        return S_OK;
    }
    STDMETHODIMP GetCameraID(LONG index, BSTR* id) override { return Copy(index, &FakeCamera::identifier, id); }
    STDMETHODIMP GetCameraFriendlyName(LONG index, BSTR* name) override {
        return Copy(index, &FakeCamera::friendlyName, name);
    }
    STDMETHODIMP GetSelectedCamera(BSTR* id) override {
        *id = SysAllocString(open < 0 ? L"" : cameras[size_t(open)].identifier.c_str());
        return open < 0 ? E_FAIL : S_OK;
    }
    // A camera that does not open leaves none open, as the filter does.
    STDMETHODIMP SelectCamera(BSTR id) override {
        ++selections;
        for (size_t i = 0; i < cameras.size(); ++i) {
            if (cameras[i].identifier != id)
                continue;
            open = cameras[i].opens ? int(i) : -1;
            if (!cameras[i].opens && !cameras[i].reason.empty())
                SetErrorReason(cameras[i].reason);
            return cameras[i].opens ? S_OK : E_FAIL;
        }
        return E_INVALIDARG;
    }

    std::vector<FakeCamera> cameras;
    int open;
    int selections = 0;

private:
    HRESULT Copy(LONG index, std::wstring FakeCamera::*field, BSTR* text) {
        if (index < 0 || size_t(index) >= cameras.size())
            return E_INVALIDARG;
        *text = SysAllocString((cameras[size_t(index)].*field).c_str());
        return S_OK;
    }
};
