#pragma once
// A renderer-like filter built on the kit for graph tests: one input pin that records every
// sample (SampleLog), accepts the types its options allow, can offer its own allocator, can be
// slow or hold samples, and can send quality messages upstream.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>

#include "platform/dshow/basefilter.h"
#include "platform/dshow/critsec.h"
#include "tests/support/samplelog.h"
#include "tests/support/sinkoptions.h"
#include "tests/support/testsinkpin.h"

// {6A0C4E35-92B1-4D7E-8F3A-1C52D7B9E604}
inline constexpr CLSID CLSID_QuorinTestSink = {
    0x6a0c4e35, 0x92b1, 0x4d7e, {0x8f, 0x3a, 0x1c, 0x52, 0xd7, 0xb9, 0xe6, 0x04}};

class CTestSinkFilter : public CCritSec, public CBaseFilter {
public:
    static Microsoft::WRL::ComPtr<CTestSinkFilter> Create(const SinkOptions& options = {});

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;
    // Stopping lets go of held samples, as a renderer does.
    STDMETHODIMP Stop() override;

    CTestSinkPin& Input() { return *m_input; }
    const SampleLog& Log() const { return m_log; }
    SampleLog& Log() { return m_log; }

private:
    explicit CTestSinkFilter(const SinkOptions& options);

    SampleLog m_log;
    const std::unique_ptr<CTestSinkPin> m_input;
};
