// The camera object's life: the camera list is made when it is built, and the open camera, the
// transport layers and the configuration callbacks are given back when it goes.
#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"

namespace {

// Live camera objects in the module: only the last one releases its transport layers.
struct CameraObjectCount {
    CriticalSection lock;
    int count = 0;
};

CameraObjectCount& LiveCameraObjects() {
    static CameraObjectCount live;
    return live;
}

}  // namespace

CQuorinCamera::CQuorinCamera() {
    {
        std::lock_guard guard(LiveCameraObjects().lock);
        ++LiveCameraObjects().count;
    }
    // The filter is built with the cameras listed so far rather than not at all.
    if (OutOfMemoryAsResult([&] { return EnumerateCameras(); }) == E_OUTOFMEMORY)
        LogCamera(LogLevel::Error, "Failed to initialize camera list: %hs", "Not enough memory");
}

CQuorinCamera::~CQuorinCamera() {
    // Without memory nothing more can be given back; the SDK's guard closes the rest.
    ReleaseCamera(false);
    {
        std::lock_guard guard(LiveCameraObjects().lock);
        if (LiveCameraObjects().count > 0)
            --LiveCameraObjects().count;
        ReleaseTransportLayers(LiveCameraObjects().count == 0);
    }
    // The references go back outside the lock: a client's last release may call into us.
    std::vector<ConfigCallbackEntry> registered;
    {
        std::lock_guard guard(m_configCallbackLock);
        registered.swap(m_configCallbacks);
    }
    registered.clear();
    // A removal report that holds the camera lock right now finishes before the members go.
    std::lock_guard guard(m_cameraLock);
}
