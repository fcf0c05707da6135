// Stops after what goes wrong on the camera's side: the filter always stops, Stop says S_OK once
// it has, and a camera fault on the way is told through the graph's events.
#include <windows.h>
#include <dshow.h>

#include <string>

#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"

namespace {

const EmulatedCamera kCamera("QC-64S", {"Mono8"});

void ExpectCleanStop(StreamRig& rig, Tally& tally, const char* after) {
    const HRESULT stop = rig.Graph().Stop();
    if (stop == kStateChangeTimedOut)
        tally.Hang(after);
    else if (stop != S_OK)
        tally.Failure("Stop %s gave 0x%08lX", after, stop);
    if (rig.Graph().State() != State_Stopped)
        tally.Failure("not stopped %s", after);
}

// Unplugged while stopped but connected, then run: nothing streams, and the stop is clean.
void RunUnplugged(StreamRig& rig, Tally& tally) {
    veltotest::Unplug(kCamera.FullName());
    rig.WaitForEvent(EC_DEVICE_LOST, 3000);
    rig.Graph().Run(3000);
    ExpectCleanStop(rig, tally, "after a run of the unplugged filter");
    rig.TakeEvents(EC_ERRORABORT);
    veltotest::Replug(kCamera.FullName());
    if (rig.TakeCameraAgain() != S_OK)
        tally.Failure("the camera could not be taken again");
}

// Every AcquisitionStart fails: the run brings no frame and is told, the stop is clean.
void RunWithoutStart(StreamRig& rig, Tally& tally) {
    veltotest::InjectFault({.target = "AcquisitionStart", .scope = kCamera.FullName(), .description = "refused"});
    rig.Graph().Run(3000);
    ExpectCleanStop(rig, tally, "after AcquisitionStart failed");
    if (!rig.TakeEvents(EC_ERRORABORT))
        tally.Failure("the failed start was not told");
    veltotest::ClearFaults();
}

// Every AcquisitionStop fails: the filter stops all the same and tells the graph.
void StopWithoutStop(StreamRig& rig, Tally& tally) {
    veltotest::InjectFault({.target = "AcquisitionStop", .scope = kCamera.FullName(), .description = "refused"});
    if (FAILED(rig.RunUntilFrame()))
        tally.Failure("no frame");
    ExpectCleanStop(rig, tally, "after AcquisitionStop failed");
    if (!rig.TakeEvents(EC_ERRORABORT))
        tally.Failure("the failed stop was not told");
    veltotest::ClearFaults();
}

}  // namespace

void StopFaultsScenario(Tally& tally) {
    LoadCameras({kCamera});
    RunCycles(tally, [&](StreamRig& rig, int i) {
        switch (i % 3) {
            case 0:
                RunUnplugged(rig, tally);
                break;
            case 1:
                RunWithoutStart(rig, tally);
                break;
            default:
                StopWithoutStop(rig, tally);
                break;
        }
    });
    ResetCameras();
}
