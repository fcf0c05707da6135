/*
 * Builds a DirectShow graph for a test, connects filters in it and drives its state. The
 * constructor stops at the first failure and keeps it in m_result, so Result has to be checked
 * before the graph is used. Run, Pause and Stop request a change and then share WaitForState,
 * which turns an unfinished transition into an error. Clear undoes the setup and also runs on
 * destruction.
 */
#include "tests/support/testgraph.h"

#include <vector>

#include "platform/dshow/adoptreference.h"

using Microsoft::WRL::ComPtr;

ComPtr<IBaseFilter> UpstreamOf(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    // Next answers S_FALSE at the end, which SUCCEEDED would accept, so the loop compares with
    // S_OK. ReleaseAndGetAddressOf drops the previous pin before the next one is stored.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        ComPtr<IPin> peer;
        // An unconnected input fails ConnectedTo and is passed over, so a later connected input
        // can still be found.
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT || FAILED(pin->ConnectedTo(&peer))) {
            continue;
        }
        PIN_INFO info{};
        if (FAILED(peer->QueryPinInfo(&info)))
            return nullptr;
        return AdoptReference(info.pFilter);  // QueryPinInfo handed us a reference
    }
    return nullptr;
}

ComPtr<IPin> FreePin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION actual;
        ComPtr<IPin> peer;
        // Only VFW_E_NOT_CONNECTED counts as free; a pin that fails in another way is skipped.
        if (SUCCEEDED(pin->QueryDirection(&actual)) && actual == direction &&
            pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
            return pin;
        }
    }
    return nullptr;
}

bool SameObject(IUnknown* a, IUnknown* b) {
    // Two nulls count as the same object, a null and an object do not.
    if (!a || !b)
        return a == b;
    // Pointers to different interfaces of one object may differ in value. COM guarantees a stable
    // pointer only for IUnknown, so both sides are asked for that before comparing.
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    return SUCCEEDED(a->QueryInterface(IID_PPV_ARGS(&identityA))) &&
           SUCCEEDED(b->QueryInterface(IID_PPV_ARGS(&identityB))) && identityA == identityB;
}

TestGraph::TestGraph() {
    m_result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_graph));
    if (SUCCEEDED(m_result))
        m_result = m_graph.As(&m_control);
    if (SUCCEEDED(m_result)) {
        m_result =
            CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_builder));
    }
    // Without this the builder would create a graph of its own, and its streams would not be built
    // in m_graph.
    if (SUCCEEDED(m_result))
        m_result = m_builder->SetFiltergraph(m_graph.Get());
}

TestGraph::~TestGraph() {
    Clear();
}

HRESULT TestGraph::Add(IBaseFilter* filter, const wchar_t* name) {
    return m_graph->AddFilter(filter, name);
}

HRESULT TestGraph::RenderStream(const GUID* category, IBaseFilter* source, IBaseFilter* intermediate,
                                IBaseFilter* sink) {
    return m_builder->RenderStream(category, &MEDIATYPE_Video, source, intermediate, sink);
}

HRESULT TestGraph::ConnectDirect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* mediaType) {
    // The pins are looked up on every call, so a second call with the same filters takes their
    // next free pins.
    ComPtr<IPin> output = FreePin(from, PINDIR_OUTPUT);
    ComPtr<IPin> input = FreePin(to, PINDIR_INPUT);
    if (!output || !input)
        return VFW_E_NOT_FOUND;
    return m_graph->ConnectDirect(output.Get(), input.Get(), mediaType);
}

// After a failure the filters already added stay in the graph until Clear.
HRESULT TestGraph::AddConnected(IBaseFilter* source, IBaseFilter* sink) {
    HRESULT hr = Add(source, L"Source");
    if (SUCCEEDED(hr))
        hr = Add(sink, L"Sink");
    if (SUCCEEDED(hr))
        hr = ConnectDirect(source, sink, nullptr);
    return hr;
}

HRESULT TestGraph::WaitForState(HRESULT changeResult, DWORD timeoutMs) {
    if (FAILED(changeResult))
        return changeResult;
    OAFilterState state;
    const HRESULT hr = m_control->GetState(static_cast<LONG>(timeoutMs), &state);
    // VFW_S_STATE_INTERMEDIATE is a success code, so without this mapping a timeout would pass a
    // SUCCEEDED test. Other success codes, such as VFW_S_CANT_CUE from a paused live source, are
    // returned as they are.
    return hr == VFW_S_STATE_INTERMEDIATE ? kStateChangeTimedOut : hr;
}

HRESULT TestGraph::Run(DWORD timeoutMs) {
    return WaitForState(m_control->Run(), timeoutMs);
}
HRESULT TestGraph::Pause(DWORD timeoutMs) {
    return WaitForState(m_control->Pause(), timeoutMs);
}
HRESULT TestGraph::Stop(DWORD timeoutMs) {
    return WaitForState(m_control->Stop(), timeoutMs);
}

FILTER_STATE TestGraph::State() const {
    OAFilterState state = State_Stopped;
    // A timeout of zero reads the state without waiting for a transition to finish.
    m_control->GetState(0, &state);
    return static_cast<FILTER_STATE>(state);
}

HRESULT TestGraph::RunUntilSamples(const SampleLog& log, size_t count, DWORD timeoutMs) {
    const HRESULT hr = Run(timeoutMs);
    if (FAILED(hr))
        return hr;
    // Samples already in the log count too. The deadline applies separately to the state change
    // and to this wait, so the default of 10000 ms allows about 20 seconds in all.
    return log.WaitForCount(count, timeoutMs) ? S_OK : kStateChangeTimedOut;
}

void TestGraph::Clear() {
    if (!m_graph)
        return;
    if (m_control)
        m_control->Stop();
    // Removing a filter changes the graph and puts its enumerator out of step, so the filters are
    // collected first and removed afterwards.
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> enumerator;
    if (SUCCEEDED(m_graph->EnumFilters(&enumerator))) {
        ComPtr<IBaseFilter> filter;
        while (enumerator->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            filters.push_back(filter);
        }
    }
    // Removing a filter disconnects its pins.
    for (const auto& filter : filters)
        m_graph->RemoveFilter(filter.Get());
}
