// The capture pin's IAMStreamConfig: the camera's current format, its catalogue as capabilities,
// and format changes, which reconnect the pins when they are connected.
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <wrl/client.h>

#include "pins/capturepin.h"
#include "platform/dshow/adoptreference.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/mediatypes.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStateWaitMs = 100;
constexpr LONGLONG kLongestFrameInterval = 10000000;  // one second

// A zeroed media type from the task allocator, filled by `fill`; freed again when that fails.
template <class Fill>
HRESULT NewMediaType(AM_MEDIA_TYPE** out, Fill fill) {
    auto* mediaType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mediaType)
        return E_OUTOFMEMORY;
    ZeroMemory(mediaType, sizeof(*mediaType));
    const HRESULT hr = fill(mediaType);
    if (FAILED(hr)) {
        DeleteMediaType(mediaType);
        return hr;
    }
    *out = mediaType;
    return hr;
}

void FillCaps(const AM_MEDIA_TYPE& mediaType, VIDEO_STREAM_CONFIG_CAPS& caps) {
    const BITMAPINFOHEADER* header = BitmapHeaderOf(mediaType);
    const SIZE size = {header->biWidth, header->biHeight};
    caps = {};
    caps.guid = FORMAT_VideoInfo;
    caps.InputSize = caps.MinCroppingSize = caps.MaxCroppingSize = size;
    caps.MinOutputSize = caps.MaxOutputSize = size;
    caps.CropGranularityX = caps.OutputGranularityX = size.cx;
    caps.CropGranularityY = caps.OutputGranularityY = size.cy;
    caps.MinFrameInterval = AvgTimePerFrameOf(mediaType);
    caps.MaxFrameInterval = kLongestFrameInterval;
}

}  // namespace

HRESULT CQuorinGenICamCapturePin::CurrentStreamFormat(AM_MEDIA_TYPE** mediaType) {
    if (!mediaType)
        return E_INVALIDARG;
    return NewMediaType(mediaType, [this](AM_MEDIA_TYPE* type) { return m_negotiator->CurrentFormatType(type); });
}

HRESULT CQuorinGenICamCapturePin::CountStreamCaps(int* count, int* size) {
    if (!count || !size)
        return E_POINTER;
    *count = m_negotiator->CountCapabilities();
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT CQuorinGenICamCapturePin::StreamCapsAt(int index, AM_MEDIA_TYPE** mediaType, BYTE* caps) {
    if (!mediaType || !caps || index < 0 || index >= m_negotiator->CountCapabilities()) {
        return E_INVALIDARG;
    }
    return NewMediaType(mediaType, [&](AM_MEDIA_TYPE* type) {
        const HRESULT hr = m_negotiator->CapabilityTypeAt(index, type);
        if (SUCCEEDED(hr))
            FillCaps(*type, *reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps));
        return hr;
    });
}

HRESULT CQuorinGenICamCapturePin::ChangeStreamFormat(AM_MEDIA_TYPE* mediaType) {
    FILTER_STATE state = State_Stopped;
    if (FAILED(m_pFilter->GetState(kStateWaitMs, &state)) || state != State_Stopped) {
        return VFW_E_NOT_STOPPED;
    }
    CBasePin* previewPin = m_pFilter->GetPin(1);
    if (!previewPin)
        return E_FAIL;

    HRESULT hr = VFW_E_INVALIDMEDIATYPE;
    if (!IsConnected() && !previewPin->IsConnected()) {
        // The camera's pixel format may change here.
        if (SUCCEEDED(m_negotiator->ApplyMediaType(mediaType, true)))
            hr = S_OK;
    } else if (mediaType && SUCCEEDED(m_negotiator->TestMediaType(mediaType, true))) {
        hr = ReconnectWith(mediaType, previewPin);
    }
    if (hr == S_OK)
        m_negotiator->RememberFormatChoice(mediaType);
    return hr;
}

HRESULT CQuorinGenICamCapturePin::ReconnectWith(const AM_MEDIA_TYPE* mediaType, CBasePin* previewPin) {
    FILTER_INFO info = {};
    if (FAILED(m_pFilter->QueryFilterInfo(&info)) || !info.pGraph)
        return VFW_E_INVALIDMEDIATYPE;
    const ComPtr<IFilterGraph> graph = AdoptReference(info.pGraph);
    ComPtr<IFilterGraph2> graph2;
    if (FAILED(graph.As(&graph2)))
        return VFW_E_INVALIDMEDIATYPE;

    HRESULT result = S_OK;
    for (CBasePin* pin : {static_cast<CBasePin*>(this), previewPin}) {
        IPin* peer = pin->GetConnected();
        if (!peer || peer->QueryAccept(mediaType) != S_OK)
            continue;
        if (FAILED(graph2->ReconnectEx(pin, mediaType)))
            result = VFW_E_INVALIDMEDIATYPE;
    }
    return result;
}
