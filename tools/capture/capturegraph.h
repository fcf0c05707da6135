#pragma once
// A filter graph built by the capture graph builder, as a capture application builds it, with
// state changes that wait for completion under a deadline and the graph's events as text.

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <optional>
#include <string>

class CaptureGraph {
public:
    // Throws CaptureError when the graph manager or the builder is missing.
    CaptureGraph();
    // Stops the graph and takes every filter out, so that no connection outlives it.
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    void Add(IBaseFilter* filter, const wchar_t* name);
    // Connects the source's capture pin through the optional intermediate filter to the renderer,
    // the first of the pin's types that both accept. The result of the builder.
    HRESULT RenderCapture(IPin* capturePin, IBaseFilter* intermediate, IBaseFilter* renderer);

    // Throws CaptureError when the graph does not reach the running state within ten seconds.
    void Run();
    void Stop();

    // Waited for together with the capture's own signals: set while events are queued.
    HANDLE EventSignal() const;
    // Takes the queued events; a text for one that ends the capture (error, device lost).
    std::optional<std::wstring> TakeStoppingEvent();

private:
    Microsoft::WRL::ComPtr<IGraphBuilder> m_graph;
    Microsoft::WRL::ComPtr<ICaptureGraphBuilder2> m_builder;
    Microsoft::WRL::ComPtr<IMediaControl> m_control;
    Microsoft::WRL::ComPtr<IMediaEventEx> m_events;
};
