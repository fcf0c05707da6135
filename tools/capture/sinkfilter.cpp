/*
 * Builds the recording filter round one input pin and reports the format that pin is connected
 * with. The filter passes itself to the pin twice, as owner and as lock.
 */
#include "tools/capture/sinkfilter.h"

#include "platform/dshow/autolock.h"

using Microsoft::WRL::ComPtr;

CFrameSinkFilter::CFrameSinkFilter(FrameWriter* writer, FrameTally* tally, std::optional<GUID> subtype)
    : CBaseFilter(L"Frame sink", nullptr, this, CLSID_QuorinFrameSink),
      m_input(std::make_unique<CFrameSinkPin>(this, this, writer, tally, subtype)) {}

ComPtr<CFrameSinkFilter> CFrameSinkFilter::Create(FrameWriter* writer, FrameTally* tally, std::optional<GUID> subtype) {
    return ComPtr<CFrameSinkFilter>(new CFrameSinkFilter(writer, tally, subtype));
}

std::optional<CMediaType> CFrameSinkFilter::ConnectionType() {
    // This is the lock the pin was given, so the check and the copy belong together.
    CAutoLock lock(this);
    if (!m_input->IsConnected())
        return std::nullopt;
    return m_input->CurrentMediaType();
}
