// What the camera layer tells its owner when no caller is there to get a result: acquisition that
// ended on the acquisition thread, and the loss of the device on the SDK's removal thread.
// Implemented by the filter, which passes both on to the graph.
#pragma once

#include <windows.h>

class ICameraEventCallback {
public:
    // Acquisition ended for good: an SDK failure that kept repeating, or no buffer left queued.
    // Called on the acquisition thread, which ends afterwards.
    virtual void OnAcquisitionFailed(HRESULT error) = 0;
    // For a second now every frame came incomplete, and acquisition goes on: told once for each
    // such stretch, on the acquisition thread.
    virtual void OnFramesFailing(HRESULT error) = 0;
    // The open device was removed. Called on the SDK's removal thread under the camera lock.
    virtual void OnDeviceLost() = 0;

protected:
    ~ICameraEventCallback() = default;
};
