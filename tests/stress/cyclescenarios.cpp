// Scenarios of a host's ordinary use, repeated: run and stop, building and tearing down with
// format changes, unplugging, and two filters or two threads at once.
#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <random>
#include <thread>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/veltotest.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

const EmulatedCamera kSmallCamera("QC-64", {"Mono8"});

EmulatedCamera FormatCamera() {
    EmulatedCamera camera("QC-640", {"Mono8", "BayerRG8"});
    camera.width = 640;
    camera.height = 480;
    return camera;
}

// One run: started, a frame arrives, stopped; neither start nor stop reports an error.
void RunOnce(StreamRig& rig, Tally& tally, bool throughPause) {
    if (throughPause && FAILED(rig.Graph().Pause()))
        tally.Failure("Pause failed");
    const HRESULT run = rig.RunUntilFrame();
    if (run == kStateChangeTimedOut)
        tally.Failure("no frame after Run");
    else if (FAILED(run))
        tally.Failure("Run gave 0x%08lX", run);
    const HRESULT stop = rig.Graph().Stop();
    if (stop == kStateChangeTimedOut)
        tally.Hang("Stop");
    else if (stop != S_OK)
        tally.Failure("Stop gave 0x%08lX", stop);
    if (rig.TakeEvents(EC_ERRORABORT))
        tally.Failure("the graph was told of an error");
}

}  // namespace

void RunStopScenario(Tally& tally) {
    LoadCameras({kSmallCamera});
    RunCycles(tally, [&](StreamRig& rig, int i) { RunOnce(rig, tally, i % 3 == 0); });
    ResetCameras();
}

namespace {

// Capability `index` (counted round) among those of the camera's own formats and sizes whose
// subtype is `subtype`, or any subtype when it is null.
CMediaType Capability(IAMStreamConfig* config, int index, const GUID* subtype = nullptr) {
    int count = 0, size = 0;
    CMediaType type;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || count < 1)
        return type;
    for (int tried = 0; tried < count; ++tried) {
        AM_MEDIA_TYPE* caught = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        if (FAILED(config->GetStreamCaps((index + tried) % count, &caught, reinterpret_cast<BYTE*>(&caps))))
            continue;
        const bool wanted = !subtype || caught->subtype == *subtype;
        if (wanted)
            type = *caught;
        DeleteMediaType(caught);
        if (wanted)
            break;
    }
    return type;
}

// The subtype the camera stands on now.
GUID CurrentSubtype(IAMStreamConfig* config) {
    AM_MEDIA_TYPE* current = nullptr;
    GUID subtype = GUID_NULL;
    if (SUCCEEDED(config->GetFormat(&current))) {
        subtype = current->subtype;
        DeleteMediaType(current);
    }
    return subtype;
}

}  // namespace

void BuildDestroyScenario(Tally& tally) {
    LoadCameras({FormatCamera()});
    {
        StreamRig rig;
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            tally.Iteration();
            if (rig.AddSource() != S_OK) {
                tally.Failure("no filter");
                continue;
            }
            if (i % 2 == 1) {
                CMediaType type = Capability(rig.StreamConfig(), i);
                const HRESULT hr = rig.StreamConfig()->SetFormat(&type);
                if (hr != S_OK)
                    tally.Failure("SetFormat before connecting gave 0x%08lX", hr);
            }
            HRESULT hr = rig.ConnectCapture();
            if (hr != S_OK) {
                tally.Failure("connecting gave 0x%08lX", hr);
                continue;
            }
            if (i % 2 == 0) {
                // The reconnect path: a new size while connected, in the pixel format that stays.
                const GUID subtype = CurrentSubtype(rig.StreamConfig());
                CMediaType type = Capability(rig.StreamConfig(), i / 2 + 1, &subtype);
                hr = rig.StreamConfig()->SetFormat(&type);
                if (hr != S_OK)
                    tally.Failure("SetFormat while connected gave 0x%08lX", hr);
            }
            if (i % 4 == 0)
                RunOnce(rig, tally, false);
            rig.Disconnect();
            rig.RemoveSource();
        }
        tally.MarkEnd();
    }
    ResetCameras();
}

void UnplugScenario(Tally& tally) {
    LoadCameras({kSmallCamera});
    const std::string camera = kSmallCamera.FullName();
    std::mt19937 random(14);
    {
        StreamRig rig;
        ComPtr<IQuorinGenICamSource> selection;
        if (rig.AddSource() != S_OK || rig.ConnectCapture() != S_OK ||
            FAILED(rig.Source()->QueryInterface(IID_IQuorinGenICamSource,
                                                reinterpret_cast<void**>(selection.GetAddressOf())))) {
            tally.Failure("the graph cannot be built");
            return;
        }
        BSTR identifier = nullptr;
        selection->GetSelectedCamera(&identifier);
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            tally.Iteration();
            const HRESULT run = rig.RunUntilFrame();
            if (FAILED(run))
                tally.Failure("Run gave 0x%08lX", run);
            Sleep(std::uniform_int_distribution<DWORD>(0, 40)(random));
            veltotest::Unplug(camera);
            if (!rig.WaitForEvent(EC_DEVICE_LOST, 3000))
                tally.Failure("the loss was not reported");
            const HRESULT stop = rig.Graph().Stop();
            if (stop == kStateChangeTimedOut)
                tally.Hang("Stop after the unplug");
            else if (stop != S_OK)
                tally.Failure("Stop after the unplug gave 0x%08lX", stop);
            veltotest::Replug(camera);
            rig.Disconnect();
            HRESULT hr = selection->SelectCamera(identifier);
            if (hr != S_OK)
                tally.Failure("selecting the camera again gave 0x%08lX", hr);
            hr = rig.ConnectCapture();
            if (hr != S_OK)
                tally.Failure("connecting again gave 0x%08lX", hr);
        }
        SysFreeString(identifier);
        rig.Graph().Stop();
        tally.MarkEnd();
    }
    ResetCameras();
}

namespace {

// A count-down latch that waits in the process, on no kernel object. std::latch waits in a
// process-wide pool of this toolchain's mutexes and condition variables, whose semaphores and
// events are made at their first contention and never closed: a wait that first blocks after the
// steady state is marked shows as handle growth.
class Latch {
public:
    explicit Latch(int count) : m_count(count) {}

    void count_down() {
        {
            std::lock_guard lock(m_lock);
            --m_count;
        }
        m_reached.notify_all();
    }

    void wait() {
        std::unique_lock lock(m_lock);
        m_reached.wait(lock, [&] { return m_count <= 0; });
    }

private:
    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_reached;
    int m_count;
};

// Where the two threads and the main thread meet: after the warm-up, so that the main thread
// marks the steady state, and at the end, before the graphs go.
struct Meeting {
    Latch warmedUp{2};
    Latch steadyMarked{1};
    Latch finished{2};
    Latch endMarked{1};
};

bool StartStopCycle(StreamRig& rig, bool throughPause) {
    rig.PreviewSink().Log().Clear();
    bool ok = !throughPause || SUCCEEDED(rig.Graph().Pause());
    ok = rig.RunUntilFrame() == S_OK && rig.PreviewSink().Log().WaitForCount(1, 5000) && ok;
    ok = rig.Graph().Stop() == S_OK && ok;
    return !rig.TakeEvents(EC_ERRORABORT) && ok;
}

// Run and stop cycles of one graph with both pins connected, on a thread of its own; the cycles
// that went wrong are counted in `failures`.
void StartStopLoop(int warmUp, int cycles, Meeting& meeting, std::atomic<int>& failures) {
    ScopedComInit com;
    {
        StreamRig rig;
        if (rig.AddSource() != S_OK || rig.ConnectCapture() != S_OK || rig.ConnectPreview() != S_OK)
            ++failures;
        for (int i = 0; i < cycles; ++i) {
            if (i == warmUp) {
                meeting.warmedUp.count_down();
                meeting.steadyMarked.wait();
            }
            if (!StartStopCycle(rig, i % 2 == 0))
                ++failures;
        }
        meeting.finished.count_down();
        meeting.endMarked.wait();
    }
}

}  // namespace

void TwoGraphsScenario(Tally& tally) {
    const EmulatedCamera second("QC-64B", {"Mono8"});
    LoadCameras({kSmallCamera, second});
    Meeting meeting;
    std::atomic<int> failures{0};
    const int warmUp = tally.WarmUp();
    std::thread first(StartStopLoop, warmUp, tally.Count(), std::ref(meeting), std::ref(failures));
    std::thread other(StartStopLoop, warmUp, tally.Count(), std::ref(meeting), std::ref(failures));
    meeting.warmedUp.wait();
    tally.MarkSteadyState();
    meeting.steadyMarked.count_down();
    meeting.finished.wait();
    tally.MarkEnd();
    meeting.endMarked.count_down();
    first.join();
    other.join();
    for (int i = 0; i < tally.Count(); ++i)
        tally.Iteration();
    if (failures)
        tally.Failure("%d failed cycles in the two graphs", failures.load());
    ResetCameras();
}

namespace {

// Runs the rig's graph to its first frame and stops it.
void RunAndStop(StreamRig& rig, Tally& tally, const char* which) {
    if (rig.RunUntilFrame() != S_OK)
        tally.Failure("no frame in the %s graph", which);
    if (rig.Graph().Stop() != S_OK)
        tally.Failure("Stop of the %s graph failed", which);
}

// Cameras of a size at which a lost frame buffer shows above the heap's noise.
EmulatedCamera VgaCamera(const char* model) {
    EmulatedCamera camera(model, {"Mono8"});
    camera.width = 640;
    camera.height = 480;
    return camera;
}

}  // namespace

void UnplugTwoGraphsScenario(Tally& tally) {
    const EmulatedCamera unpluggedCamera = VgaCamera("QC-640U");
    LoadCameras({unpluggedCamera, VgaCamera("QC-640S")});
    const std::string camera = unpluggedCamera.FullName();
    {
        // The first graph's filter takes the first camera, the second's the other one.
        StreamRig unplugged, other;
        if (unplugged.AddSource() != S_OK || unplugged.ConnectCapture() != S_OK || other.AddSource() != S_OK ||
            other.ConnectCapture() != S_OK) {
            tally.Failure("the graphs cannot be built");
            return;
        }
        for (int i = 0; i < tally.Count(); ++i) {
            if (i == tally.WarmUp())
                tally.MarkSteadyState();
            tally.Iteration();
            if (unplugged.RunUntilFrame() != S_OK)
                tally.Failure("no frame before the unplug");
            veltotest::Unplug(camera);
            if (!unplugged.WaitForEvent(EC_DEVICE_LOST, 3000))
                tally.Failure("the loss was not reported");
            unplugged.Graph().Stop();
            veltotest::Replug(camera);
            if (unplugged.TakeCameraAgain() != S_OK)
                tally.Failure("the camera could not be taken again");
            RunAndStop(unplugged, tally, "first");
            RunAndStop(other, tally, "second");
        }
        tally.MarkEnd();
    }
    ResetCameras();
}
