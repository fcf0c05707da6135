#pragma once
// The kit's test source: a filter with one output pin (CPushSourcePin).

#include <windows.h>

#include <memory>

#include "platform/dshow/basefilter.h"
#include "platform/dshow/critsec.h"
#include "tests/platform/dshow/pushsourcepin.h"

class CPushSourceFilter : public CCritSec, public CBaseFilter {
public:
    // The creation function of the test source's factory template.
    static CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* result);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;
    CPushSourcePin& Output() { return *m_output; }

private:
    CPushSourceFilter(IUnknown* outer, HRESULT* result);

    const std::unique_ptr<CPushSourcePin> m_output;
};
