#include "tests/stress/streamrig.h"

#include "platform/velto/vtlog.h"
#include "quorin.h"
#include "tests/module/sourcemodule.h"

using Microsoft::WRL::ComPtr;

namespace {

// The camera a filter of the module has open; empty when none (or another filter).
std::wstring SelectedCamera(IBaseFilter* filter) {
    ComPtr<IQuorinGenICamSource> selection;
    BSTR identifier = nullptr;
    std::wstring selected;
    if (filter &&
        SUCCEEDED(
            filter->QueryInterface(IID_IQuorinGenICamSource, reinterpret_cast<void**>(selection.GetAddressOf()))) &&
        SUCCEEDED(selection->GetSelectedCamera(&identifier)))
        selected.assign(identifier, SysStringLen(identifier));
    SysFreeString(identifier);
    return selected;
}

}  // namespace

StreamRig::StreamRig(bool keepSdkLog) : m_keepSdkLog(keepSdkLog) {
    if (m_graph.Result() != S_OK)
        return;
    // mingw-w64 declares no __uuidof for IMediaEventEx.
    m_graph.Graph()->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(m_events.GetAddressOf()));
    m_captureSink = CTestSinkFilter::Create();
    m_previewSink = CTestSinkFilter::Create();
    m_graph.Add(m_captureSink.Get(), L"Capture sink");
    m_graph.Add(m_previewSink.Get(), L"Preview sink");
}

StreamRig::~StreamRig() {
    RemoveSource();
    m_graph.Clear();
}

HRESULT StreamRig::AddSource() {
    RemoveSource();
    HRESULT hr = SourceModule::Get().CreateFilter(&m_source);
    if (!m_keepSdkLog)
        vtlog::LogEnable(false);  // every filter turns it on
    if (FAILED(hr))
        return hr;
    hr = m_graph.Add(m_source.Get(), L"Source");
    if (SUCCEEDED(hr))
        hr = m_source->FindPin(L"Capture", &m_capture);
    if (SUCCEEDED(hr))
        hr = m_source->FindPin(L"Preview", &m_preview);
    if (SUCCEEDED(hr))
        hr = m_capture.As(&m_streamConfig);
    if (FAILED(hr))
        RemoveSource();
    m_cameraId = SelectedCamera(m_source.Get());
    return hr;
}

HRESULT StreamRig::TakeCameraAgain() {
    Disconnect();
    ComPtr<IQuorinGenICamSource> selection;
    HRESULT hr = m_source ? m_source->QueryInterface(IID_IQuorinGenICamSource,
                                                     reinterpret_cast<void**>(selection.GetAddressOf()))
                          : E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        BSTR identifier = SysAllocStringLen(m_cameraId.data(), UINT(m_cameraId.size()));
        hr = identifier ? selection->SelectCamera(identifier) : E_OUTOFMEMORY;
        SysFreeString(identifier);
    }
    return SUCCEEDED(hr) ? ConnectCapture() : hr;
}

HRESULT StreamRig::ConnectCapture() {
    return m_graph.RenderCapture(m_source.Get(), nullptr, m_captureSink.Get());
}

HRESULT StreamRig::ConnectPreview() {
    return m_graph.RenderStream(&PIN_CATEGORY_PREVIEW, m_source.Get(), nullptr, m_previewSink.Get());
}

void StreamRig::Disconnect() {
    for (IPin* pin : {m_capture.Get(), m_preview.Get()}) {
        if (!pin)
            continue;
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->ConnectedTo(&peer))) {
            m_graph.Graph()->Disconnect(pin);
            m_graph.Graph()->Disconnect(peer.Get());
        }
    }
}

void StreamRig::RemoveSource() {
    if (!m_source)
        return;
    m_graph.Stop();
    m_graph.Graph()->RemoveFilter(m_source.Get());
    m_streamConfig.Reset();
    m_capture.Reset();
    m_preview.Reset();
    m_source.Reset();
}

HRESULT StreamRig::RunUntilFrame(DWORD timeoutMs) {
    m_captureSink->Log().Clear();
    const HRESULT hr = m_graph.Run(timeoutMs);
    if (FAILED(hr))
        return hr;
    return m_captureSink->Log().WaitForCount(1, timeoutMs) ? S_OK : kStateChangeTimedOut;
}

bool StreamRig::WaitForEvent(std::initializer_list<long> codes, DWORD timeoutMs, LONG_PTR* param1, long* which) {
    if (!m_events)
        return false;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > timeoutMs)
            return false;
        long received = 0;
        LONG_PTR first = 0, second = 0;
        if (m_events->GetEvent(&received, &first, &second, timeoutMs - elapsed) != S_OK)
            return false;
        m_events->FreeEventParams(received, first, second);
        if (std::find(codes.begin(), codes.end(), received) != codes.end()) {
            if (param1)
                *param1 = first;
            if (which)
                *which = received;
            return true;
        }
    }
}

bool StreamRig::TakeEvents(long code) {
    bool seen = false;
    long received = 0;
    LONG_PTR first = 0, second = 0;
    while (m_events && m_events->GetEvent(&received, &first, &second, 0) == S_OK) {
        m_events->FreeEventParams(received, first, second);
        seen = seen || received == code;
    }
    return seen;
}
