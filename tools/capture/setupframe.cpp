#include "tools/capture/setupframe.h"

#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <memory>
#include <thread>

#include "common/uniquehandle.h"
#include "tools/capture/errortext.h"

using Microsoft::WRL::ComPtr;

namespace {

bool PageExists(const CLSID& page) {
    ComPtr<IPropertyPage> instance;
    return SUCCEEDED(CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&instance)));
}

void ShowFrame(IUnknown* object, std::vector<CLSID>& pages, const std::wstring& caption) {
    IUnknown* objects[] = {object};
    const HRESULT hr =
        OleCreatePropertyFrame(nullptr, 0, 0, caption.c_str(), 1, objects, static_cast<ULONG>(pages.size()),
                               pages.data(), GetUserDefaultLCID(), 0, nullptr);
    ThrowIfFailed(hr, L"the property pages of \"" + caption + L"\" cannot be shown");
}

}  // namespace

std::vector<CLSID> AvailablePages(IUnknown* object) {
    ComPtr<ISpecifyPropertyPages> specify;
    CAUUID listed{};
    if (!object || FAILED(object->QueryInterface(IID_PPV_ARGS(&specify))) || FAILED(specify->GetPages(&listed))) {
        return {};
    }
    const UniqueTaskMem<GUID> owned(listed.pElems);
    std::vector<CLSID> pages;
    for (ULONG i = 0; i < listed.cElems; ++i) {
        if (PageExists(listed.pElems[i]))
            pages.push_back(listed.pElems[i]);
    }
    return pages;
}

void ShowSetupFrames(IBaseFilter* filter, IPin* capturePin, const std::wstring& deviceName) {
    std::vector<CLSID> filterPages = AvailablePages(filter);
    std::vector<CLSID> pinPages = AvailablePages(capturePin);
    if (filterPages.empty() && pinPages.empty()) {
        throw CaptureError(L"the device \"" + deviceName + L"\" has no property pages to show");
    }
    // Windows and their pages belong in a single-threaded apartment; the program's is not one.
    std::exception_ptr failure;
    std::thread frames([&] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        try {
            ThrowIfFailed(com, L"COM cannot be initialised for the property pages");
            if (!filterPages.empty())
                ShowFrame(filter, filterPages, deviceName);
            if (!pinPages.empty())
                ShowFrame(capturePin, pinPages, deviceName + L" Capture");
        } catch (...) {
            failure = std::current_exception();
        }
        if (SUCCEEDED(com))
            CoUninitialize();
    });
    frames.join();
    if (failure)
        std::rethrow_exception(failure);
}
