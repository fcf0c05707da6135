// The capture pin's IAMStreamConfig: the camera's current format, its catalogue as capabilities,
// and format changes, which reconnect the pins when they are connected.
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <wrl/client.h>

#include <vector>

#include "pins/capturepin.h"
#include "platform/dshow/adoptreference.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/mediatypes.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStateWaitMs = 100;
constexpr LONGLONG kLongestFrameInterval = 10000000;  // one second

// The type `fill` builds, handed to the caller at `out` when it succeeds.
template <class Fill>
HRESULT NewMediaType(AM_MEDIA_TYPE** out, Fill fill) {
    CMediaType mediaType;
    const HRESULT hr = fill(&mediaType);
    if (FAILED(hr))
        return hr;
    const HRESULT handed = HandOutMediaType(mediaType, out);
    return FAILED(handed) ? handed : hr;
}

// A fixed entry names one size; one that spans the camera's grid names every size from its
// smallest to its largest in the grid's steps.
void FillCaps(const AM_MEDIA_TYPE& mediaType, const SizeGrid& sizes, VIDEO_STREAM_CONFIG_CAPS& caps) {
    const SIZE smallest = {LONG(sizes.minWidth), LONG(sizes.minHeight)};
    const SIZE largest = {LONG(sizes.maxWidth), LONG(sizes.maxHeight)};
    caps = {};
    caps.guid = FORMAT_VideoInfo;
    caps.InputSize = caps.MaxCroppingSize = caps.MaxOutputSize = largest;
    caps.MinCroppingSize = caps.MinOutputSize = smallest;
    caps.CropGranularityX = caps.OutputGranularityX = int(sizes.widthStep);
    caps.CropGranularityY = caps.OutputGranularityY = int(sizes.heightStep);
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
        SizeGrid sizes;
        const HRESULT hr = m_negotiator->CapabilityTypeAt(index, type, &sizes);
        if (SUCCEEDED(hr))
            FillCaps(*type, sizes, *reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps));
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
    } else if (mediaType && m_negotiator->NamesCapability(mediaType)) {
        hr = ReconnectOnAnotherFormat(mediaType, previewPin);
    }
    if (hr == S_OK)
        m_negotiator->RememberFormatChoice(mediaType);
    return hr;
}

ComPtr<IFilterGraph2> CQuorinGenICamCapturePin::Graph() const {
    FILTER_INFO info = {};
    ComPtr<IFilterGraph2> graph2;
    if (SUCCEEDED(m_pFilter->QueryFilterInfo(&info)) && info.pGraph)
        AdoptReference(info.pGraph).As(&graph2);
    return graph2;
}

HRESULT CQuorinGenICamCapturePin::ReconnectWith(const AM_MEDIA_TYPE* mediaType, CBasePin* previewPin) {
    const ComPtr<IFilterGraph2> graph2 = Graph();
    if (!graph2)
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

HRESULT CQuorinGenICamCapturePin::ReconnectOnAnotherFormat(const AM_MEDIA_TYPE* mediaType, CBasePin* previewPin) {
    // The camera changes its pixel format only while nothing is connected, and no pin may stay on
    // the old one: every connected peer must take the type, then all connect again on it.
    const ComPtr<IFilterGraph2> graph2 = Graph();
    if (!graph2)
        return VFW_E_INVALIDMEDIATYPE;
    struct Link {
        CBasePin* pin;
        ComPtr<IPin> peer;
        CMediaType earlier;
    };
    std::vector<Link> links;
    for (CBasePin* pin : {static_cast<CBasePin*>(this), previewPin}) {
        IPin* peer = pin->GetConnected();
        if (!peer)
            continue;
        if (peer->QueryAccept(mediaType) != S_OK)
            return VFW_E_INVALIDMEDIATYPE;
        links.push_back({pin, peer, pin->CurrentMediaType()});
    }
    CMediaType cameraBefore;
    if (links.empty() || FAILED(m_negotiator->CurrentFormatType(&cameraBefore)))
        return VFW_E_INVALIDMEDIATYPE;
    const auto disconnectAll = [&] {
        for (const Link& link : links) {
            graph2->Disconnect(link.peer.Get());
            graph2->Disconnect(link.pin);
        }
    };
    // The camera on `cameraType`, then every link connected with the type `typeOf` gives it.
    const auto connectAll = [&](const AM_MEDIA_TYPE* cameraType, auto typeOf) {
        if (FAILED(m_negotiator->ApplyMediaType(cameraType, true)))
            return false;
        for (const Link& link : links) {
            if (FAILED(graph2->ConnectDirect(link.pin, link.peer.Get(), typeOf(link))))
                return false;
        }
        return true;
    };
    disconnectAll();
    if (connectAll(mediaType, [&](const Link&) { return mediaType; }))
        return S_OK;
    disconnectAll();
    connectAll(&cameraBefore, [](const Link& link) { return &link.earlier; });
    return VFW_E_INVALIDMEDIATYPE;
}
