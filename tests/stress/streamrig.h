#pragma once
// A host's graph around one of the module's filters: the filter, a recording sink on its capture
// pin (and optionally one on its preview pin), and the graph's events as a host reads them.

#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "tests/stress/scenario.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

class StreamRig {
public:
    // The SDK's log keeps its last 10000 messages: over a long loop that is memory that grows for a
    // while, which the growth measurement would take for a leak. Filters made here turn it off
    // unless asked to keep it.
    explicit StreamRig(bool keepSdkLog = false);
    ~StreamRig();

    HRESULT Result() const { return m_graph.Result(); }
    TestGraph& Graph() { return m_graph; }
    IBaseFilter* Source() const { return m_source.Get(); }
    CTestSinkFilter& CaptureSink() { return *m_captureSink.Get(); }
    CTestSinkFilter& PreviewSink() { return *m_previewSink.Get(); }

    // A new filter in the graph (the one before leaves it), not connected.
    HRESULT AddSource();
    HRESULT ConnectCapture();
    HRESULT ConnectPreview();
    // Disconnects both pins of the filter.
    void Disconnect();
    // The filter leaves the graph and is let go of.
    void RemoveSource();
    // After the camera came back: the filter is disconnected, selects the camera it opened when it
    // was added again (IQuorinGenICamSource) and connects its capture pin again.
    HRESULT TakeCameraAgain();

    IPin* CapturePin() const { return m_capture.Get(); }
    IAMStreamConfig* StreamConfig() const { return m_streamConfig.Get(); }

    // Runs and waits for one sample on the capture sink.
    HRESULT RunUntilFrame(DWORD timeoutMs = 5000);

    // Waits for an event with that code (its first parameter in *param1), taking the others on
    // the way. False when it did not come in time.
    bool WaitForEvent(long code, DWORD timeoutMs, LONG_PTR* param1 = nullptr) {
        return WaitForEvent({code}, timeoutMs, param1);
    }
    // The same for an event with any of those codes (the one that came in *received).
    bool WaitForEvent(std::initializer_list<long> codes, DWORD timeoutMs, LONG_PTR* param1 = nullptr,
                      long* received = nullptr);
    // Takes every queued event; true when one of them has that code.
    bool TakeEvents(long code);

private:
    const bool m_keepSdkLog;
    TestGraph m_graph;
    Microsoft::WRL::ComPtr<IMediaEventEx> m_events;
    Microsoft::WRL::ComPtr<CTestSinkFilter> m_captureSink;
    Microsoft::WRL::ComPtr<CTestSinkFilter> m_previewSink;
    Microsoft::WRL::ComPtr<IBaseFilter> m_source;
    Microsoft::WRL::ComPtr<IPin> m_capture;
    Microsoft::WRL::ComPtr<IPin> m_preview;
    Microsoft::WRL::ComPtr<IAMStreamConfig> m_streamConfig;
    std::wstring m_cameraId;  // the camera the filter opened when it was added
};

// The loop of a scenario on one graph: a filter connected on its capture pin (on the camera that
// was loaded), then cycle(rig, i) Count times, the steady state marked after the warm-up.
template <class Cycle>
void RunCycles(Tally& tally, Cycle cycle) {
    StreamRig rig;
    if (rig.AddSource() != S_OK || rig.ConnectCapture() != S_OK) {
        tally.Failure("the graph cannot be built");
        return;
    }
    for (int i = 0; i < tally.Count(); ++i) {
        if (i == tally.WarmUp())
            tally.MarkSteadyState();
        cycle(rig, i);
        tally.Iteration();
    }
    tally.MarkEnd();
}
