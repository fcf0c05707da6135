#pragma once
// A filter graph with its capture graph builder, as a capture host builds one, with state
// changes that wait for completion under a deadline.

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include "tests/support/samplelog.h"

// The result of a state change that did not complete in time.
inline const HRESULT kStateChangeTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);

// The filter connected to the first connected input pin of `filter`, or null.
Microsoft::WRL::ComPtr<IBaseFilter> UpstreamOf(IBaseFilter* filter);

// The first pin of `filter` with that direction that is not connected, or null.
Microsoft::WRL::ComPtr<IPin> FreePin(IBaseFilter* filter, PIN_DIRECTION direction);

// Whether two interface pointers belong to the same COM object.
bool SameObject(IUnknown* a, IUnknown* b);

class TestGraph {
public:
    TestGraph();
    // Stops the graph and removes every filter, so that the graph holds nothing afterwards.
    ~TestGraph();
    TestGraph(const TestGraph&) = delete;
    TestGraph& operator=(const TestGraph&) = delete;

    // S_OK when the graph manager and the builder were created.
    HRESULT Result() const { return m_result; }
    IGraphBuilder* Graph() const { return m_graph.Get(); }
    ICaptureGraphBuilder2* Builder() const { return m_builder.Get(); }

    HRESULT Add(IBaseFilter* filter, const wchar_t* name);
    // RenderStream of the video stream of the pin of `category` (any pin when null) of `source`
    // through the optional `intermediate` filter to `sink`.
    HRESULT RenderStream(const GUID* category, IBaseFilter* source, IBaseFilter* intermediate, IBaseFilter* sink);
    HRESULT RenderCapture(IBaseFilter* source, IBaseFilter* intermediate, IBaseFilter* sink) {
        return RenderStream(&PIN_CATEGORY_CAPTURE, source, intermediate, sink);
    }
    // IGraphBuilder::ConnectDirect from the first unconnected output pin of `from` to the first
    // unconnected input pin of `to`.
    HRESULT ConnectDirect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* mediaType);
    // Adds `source` as "Source" and `sink` as "Sink" and connects them directly: S_OK or the first failure.
    HRESULT AddConnected(IBaseFilter* source, IBaseFilter* sink);

    // Each waits until the graph reports the state reached; kStateChangeTimedOut otherwise.
    HRESULT Run(DWORD timeoutMs = 10000);
    HRESULT Pause(DWORD timeoutMs = 10000);
    HRESULT Stop(DWORD timeoutMs = 10000);
    FILTER_STATE State() const;

    // Runs until `log` holds `count` samples, or `timeoutMs` passes (kStateChangeTimedOut).
    HRESULT RunUntilSamples(const SampleLog& log, size_t count, DWORD timeoutMs = 10000);

    // Stops, then disconnects and removes every filter.
    void Clear();

private:
    HRESULT WaitForState(HRESULT changeResult, DWORD timeoutMs);

    Microsoft::WRL::ComPtr<IGraphBuilder> m_graph;
    Microsoft::WRL::ComPtr<ICaptureGraphBuilder2> m_builder;
    Microsoft::WRL::ComPtr<IMediaControl> m_control;
    HRESULT m_result = E_FAIL;
};
