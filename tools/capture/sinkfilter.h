#pragma once
// The host's recording renderer: one input pin whose samples go to a FrameWriter (an AVI file or
// numbered PNG files). It writes each frame as it arrives and keeps no clock.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>
#include <optional>

#include "platform/dshow/basefilter.h"
#include "platform/dshow/critsec.h"
#include "tools/capture/sinkpin.h"

// {8C2E5A71-43D9-4B16-A0F8-D5713B92C6E4}
inline constexpr CLSID CLSID_QuorinFrameSink = {
    0x8c2e5a71, 0x43d9, 0x4b16, {0xa0, 0xf8, 0xd5, 0x71, 0x3b, 0x92, 0xc6, 0xe4}};

class CFrameSinkFilter : public CCritSec, public CBaseFilter {
public:
    // The writer and the tally must outlive the filter's use in a graph.
    static Microsoft::WRL::ComPtr<CFrameSinkFilter> Create(FrameWriter* writer, FrameTally* tally,
                                                           std::optional<GUID> subtype);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? m_input.get() : nullptr; }

    // The connection type of the input pin, or nothing while unconnected.
    std::optional<CMediaType> ConnectionType();
    void FinishWriting() { m_input->FinishWriting(); }

private:
    CFrameSinkFilter(FrameWriter* writer, FrameTally* tally, std::optional<GUID> subtype);

    const std::unique_ptr<CFrameSinkPin> m_input;
};
