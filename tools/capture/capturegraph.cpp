#include "tools/capture/capturegraph.h"

#include <uuids.h>

#include <vector>

#include "tools/capture/errortext.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStateChangeMs = 10000;

}  // namespace

CaptureGraph::CaptureGraph() {
    ThrowIfFailed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_graph)),
                  L"DirectShow's filter graph manager is not available");
    ThrowIfFailed(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_builder)),
                  L"DirectShow's capture graph builder is not available");
    ThrowIfFailed(m_builder->SetFiltergraph(m_graph.Get()), L"the capture graph cannot be set up");
    ThrowIfFailed(m_graph.As(&m_control), L"the filter graph has no IMediaControl");
    // mingw-w64 declares no __uuidof for IMediaEventEx.
    ThrowIfFailed(m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(m_events.GetAddressOf())),
                  L"the filter graph has no IMediaEventEx");
    // A recording graph presents nothing at a time: without a clock every renderer takes each
    // sample as it comes, so no frame waits for its time stamp.
    ComPtr<IMediaFilter> timing;
    ThrowIfFailed(m_graph.As(&timing), L"the filter graph has no IMediaFilter");
    ThrowIfFailed(timing->SetSyncSource(nullptr), L"the filter graph keeps its clock");
}

CaptureGraph::~CaptureGraph() {
    Stop();
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> enumerator;
    if (SUCCEEDED(m_graph->EnumFilters(&enumerator))) {
        ComPtr<IBaseFilter> filter;
        while (enumerator->Next(1, &filter, nullptr) == S_OK)
            filters.push_back(std::move(filter));
    }
    for (const ComPtr<IBaseFilter>& filter : filters)
        m_graph->RemoveFilter(filter.Get());
}

void CaptureGraph::Add(IBaseFilter* filter, const wchar_t* name) {
    ThrowIfFailed(m_graph->AddFilter(filter, name),
                  std::wstring(L"the filter \"") + name + L"\" cannot join the graph");
}

HRESULT CaptureGraph::RenderCapture(IPin* capturePin, IBaseFilter* intermediate, IBaseFilter* renderer) {
    // Rendered from the pin rather than from the filter with the capture category: for a category
    // the builder may put a smart tee in front, which takes the pin's first type whatever the
    // renderer accepts.
    return m_builder->RenderStream(nullptr, &MEDIATYPE_Video, capturePin, intermediate, renderer);
}

void CaptureGraph::Run() {
    ThrowIfFailed(m_control->Run(), L"the device cannot start capturing");
    OAFilterState state = State_Stopped;
    const HRESULT hr = m_control->GetState(kStateChangeMs, &state);
    if (hr == VFW_S_STATE_INTERMEDIATE || state != State_Running) {
        throw CaptureError(L"the device did not start capturing within ten seconds");
    }
    ThrowIfFailed(hr, L"the device cannot start capturing");
}

void CaptureGraph::Stop() {
    m_control->Stop();
    OAFilterState state;
    m_control->GetState(kStateChangeMs, &state);
}

HANDLE CaptureGraph::EventSignal() const {
    OAEVENT handle = 0;
    m_events->GetEventHandle(&handle);
    return reinterpret_cast<HANDLE>(handle);
}

std::optional<std::wstring> CaptureGraph::TakeStoppingEvent() {
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    std::optional<std::wstring> stopping;
    while (m_events->GetEvent(&code, &first, &second, 0) == S_OK) {
        if (!stopping) {
            if (code == EC_ERRORABORT || code == EC_ERRORABORTEX || code == EC_STREAM_ERROR_STOPPED) {
                stopping = L"the device stopped with an error: " + HResultText(static_cast<HRESULT>(first));
            } else if (code == EC_DEVICE_LOST && second == 0) {
                stopping = L"the device was lost (unplugged?)";
            }
        }
        m_events->FreeEventParams(code, first, second);
    }
    return stopping;
}
