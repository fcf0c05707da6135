/*
 * Takes frames from the upstream filter and writes them one at a time. CheckMediaType decides at
 * connection time which formats may arrive; ReceiveSample then asks the tally whether a frame is
 * still wanted and leaves the work to Record. A frame is counted only after its write succeeded,
 * and failures reach the host through the tally, not through the return value.
 */
#include "tools/capture/sinkpin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/videoformat.h"

CFrameSinkPin::CFrameSinkPin(CBaseFilter* filter, CCritSec* lock, FrameWriter* writer, FrameTally* tally,
                             std::optional<GUID> subtype)
    : CBaseInputPin(L"Frame sink input", filter, lock, nullptr, L"Input"),
      m_writer(writer),
      m_tally(tally),
      m_subtype(subtype) {}

HRESULT CFrameSinkPin::CheckMediaType(const CMediaType* mediaType) {
    const std::optional<VideoFormat> format = ReadVideoFormat(*mediaType);
    if (!format || mediaType->bTemporalCompression)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (m_subtype && format->subtype != *m_subtype)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return m_writer->Accepts(*format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CFrameSinkPin::EndOfStream() {
    m_tally->EndOfStream();
    return S_OK;
}

void CFrameSinkPin::Record(IMediaSample* sample) {
    AM_MEDIA_TYPE* changed = nullptr;
    // A sample carries a type only when the format changes at that sample. The type is allocated
    // for the caller, so it is freed before either way out.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        const bool same = CMediaType(*changed) == m_mt;
        DeleteMediaType(changed);
        if (!same) {
            m_tally->Fail(L"the device changed its format while capturing; the capture stopped");
            return;
        }
    }
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) {
        m_tally->Fail(L"the device delivered a sample without data; the capture stopped");
        return;
    }
    std::wstring error;
    if (FAILED(m_writer->Write(data, sample->GetActualDataLength(), &error))) {
        m_tally->Fail(error);
        return;
    }
    m_tally->Count();
}

HRESULT CFrameSinkPin::ReceiveSample(IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // Frames past the limit or after a failure are taken and let go.
    if (m_tally->Wants())
        Record(sample);
    // Success is returned even after a failed write, so upstream sees no error and the tally alone
    // carries the message.
    return S_OK;
}

void CFrameSinkPin::FinishWriting() {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_writer->Finish();
}
