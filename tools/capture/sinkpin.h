#pragma once
// The input pin of CFrameSinkFilter: accepts the uncompressed video its writer can store (of the
// requested subtype only, when one was asked for) and hands every sample to the writer on the
// upstream streaming thread.

#include <windows.h>
#include <strmif.h>

#include <mutex>
#include <optional>

#include "platform/dshow/baseinputpin.h"
#include "tools/capture/frametally.h"
#include "tools/capture/framewriter.h"

class CFrameSinkPin : public CBaseInputPin {
public:
    CFrameSinkPin(CBaseFilter* filter, CCritSec* lock, FrameWriter* writer, FrameTally* tally,
                  std::optional<GUID> subtype);

    HRESULT CheckMediaType(const CMediaType* mediaType) override;
    STDMETHODIMP EndOfStream() override;

    // Completes the writer's output once no sample is being written any more.
    void FinishWriting();

protected:
    HRESULT ReceiveSample(IMediaSample* sample) override;

private:
    void Record(IMediaSample* sample);

    FrameWriter* const m_writer;
    FrameTally* const m_tally;
    const std::optional<GUID> m_subtype;
    std::mutex m_writeMutex;  // a sample being written, against FinishWriting
};
