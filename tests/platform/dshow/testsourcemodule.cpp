// The test source DLL: one factory template, registered as a COM server and a DirectShow filter
// by the kit and, as a capture device, in the video input category.

#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <wrl/client.h>

#include "platform/dshow/dllentry.h"
#include "platform/dshow/factorytemplate.h"
#include "platform/dshow/filtersetup.h"
#include "platform/dshow/modulestate.h"
#include "platform/dshow/registration.h"
#include "tests/platform/dshow/pushsourcefilter.h"
#include "tests/platform/dshow/testsourceids.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

// The null subtype is a wildcard in a registration, so one entry covers both the RGB24 and the
// RGB32 offers.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};

const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(kKitTestSourcePinName), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPinTypes}};

const AMOVIESETUP_FILTER kSetup = {&CLSID_KitTestSource, kKitTestSourceName, MERIT_DO_NOT_USE, 1, kPins};

REGFILTER2 CaptureDeviceRecord() {
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = MERIT_DO_NOT_USE;
    record.cPins = 1;
    record.rgPins = kPins;
    return record;
}

HRESULT CreateMapper(ComPtr<IFilterMapper2>* mapper) {
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                            IID_PPV_ARGS(mapper->ReleaseAndGetAddressOf()));
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kKitTestSourceName, &CLSID_KitTestSource, CPushSourceFilter::CreateInstance, nullptr, &kSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}

STDAPI DllRegisterServer() {
    const ScopedComInit com;
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr))
        return hr;
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(&mapper);
    if (FAILED(hr))
        return hr;
    const REGFILTER2 record = CaptureDeviceRecord();
    return mapper->RegisterFilter(CLSID_KitTestSource, kKitTestSourceName, nullptr, &CLSID_VideoInputDeviceCategory,
                                  kKitTestSourceName, &record);
}

STDAPI DllUnregisterServer() {
    const ScopedComInit com;
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CreateMapper(&mapper);
    if (SUCCEEDED(hr)) {
        hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, kKitTestSourceName, CLSID_KitTestSource);
        if (IsAbsentEntry(hr))
            hr = S_OK;
    }
    const HRESULT kit = AMovieDllRegisterServer2(FALSE);
    return FAILED(hr) ? hr : kit;
}

// For the tests: objects of this module still alive, and samples its pins delivered.
extern "C" LONG WINAPI TestKitLiveObjects() {
    return KitLiveObjects();
}
extern "C" LONG WINAPI TestSourceDeliveredSamples() {
    return CPushSourcePin::DeliveredTotal();
}
