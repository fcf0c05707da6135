// A new filter for every run: built, connected, run to its first frame, stopped and destroyed in
// one graph. The same loop with the kit's own test source is the reference: what it grows by is
// Wine's and the kit's, not the filter's.
#include <windows.h>
#include <dshow.h>

#include "tests/module/emulatedcameras.h"
#include "tests/platform/dshow/pushsourcefilter.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"

using Microsoft::WRL::ComPtr;

namespace {

HRESULT NewKitSource(ComPtr<IBaseFilter>* filter) {
    HRESULT hr = S_OK;
    CUnknown* object = CPushSourceFilter::CreateInstance(nullptr, &hr);
    if (!object)
        return E_OUTOFMEMORY;
    object->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) {
        hr = object->NonDelegatingQueryInterface(IID_IBaseFilter,
                                                 reinterpret_cast<void**>(filter->ReleaseAndGetAddressOf()));
    }
    object->NonDelegatingRelease();
    return hr;
}

// One run of a new filter; `kit` takes the kit's test source instead of the module's filter.
void FreshRun(StreamRig& rig, Tally& tally, bool kit) {
    ComPtr<IBaseFilter> kitSource;
    HRESULT hr = kit ? NewKitSource(&kitSource) : rig.AddSource();
    if (SUCCEEDED(hr) && kit)
        hr = rig.Graph().Add(kitSource.Get(), L"Kit source");
    if (SUCCEEDED(hr)) {
        hr = kit ? rig.Graph().ConnectDirect(kitSource.Get(), &rig.CaptureSink(), nullptr) : rig.ConnectCapture();
    }
    if (FAILED(hr)) {
        tally.Failure("building gave 0x%08lX", hr);
    } else if (rig.RunUntilFrame() != S_OK) {
        tally.Failure("no frame");
    }
    if (rig.Graph().Stop() != S_OK)
        tally.Failure("Stop failed");
    if (kit && kitSource)
        rig.Graph().Graph()->RemoveFilter(kitSource.Get());
    rig.RemoveSource();
}

void FreshRuns(Tally& tally, bool kit) {
    LoadCameras({EmulatedCamera("QC-64", {"Mono8"})});
    {
        StreamRig rig;
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            FreshRun(rig, tally, kit);
            tally.Iteration();
        }
        tally.MarkEnd();
    }
    ResetCameras();
}

}  // namespace

void FreshFilterScenario(Tally& tally) {
    FreshRuns(tally, false);
}
void FreshKitSourceScenario(Tally& tally) {
    FreshRuns(tally, true);
}
