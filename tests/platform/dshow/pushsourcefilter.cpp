#include "tests/platform/dshow/pushsourcefilter.h"

#include "tests/platform/dshow/testsourceids.h"

CPushSourceFilter::CPushSourceFilter(IUnknown* outer, HRESULT* result)
    : CBaseFilter(kKitTestSourceName, outer, this, CLSID_KitTestSource),
      m_output(std::make_unique<CPushSourcePin>(this, this, result)) {}

CUnknown* WINAPI CPushSourceFilter::CreateInstance(IUnknown* outer, HRESULT* result) {
    return new CPushSourceFilter(outer, result);
}

CBasePin* CPushSourceFilter::GetPin(int index) {
    return index == 0 ? m_output.get() : nullptr;
}
