// How each owner of an SDK object gives it back (see sdkowners.h).
#include "camera/sdkowners.h"

#include "common/comerror.h"
#include "common/log.h"

void TransportLayerRelease::operator()(Velto::ITransportLayer* transportLayer) const noexcept {
    SdkStep(
        CameraLogCategory(), [&] { Velto::CTlFactory::GetInstance().ReleaseTl(transportLayer); },
        "Failed to release a transport layer: %hs");
}

void DeviceDestruction::operator()(Velto::IVeltoDevice* device) const noexcept {
    // Each step is tried: a device that cannot be closed is still destroyed.
    SdkStep(
        CameraLogCategory(), [&] { device->Close(); }, "Failed to close device : %hs");
    SdkStep(
        CameraLogCategory(), [&] { transportLayer->DestroyDevice(device); }, "Failed to destroy device: %hs");
}

void StreamGrabberClose::operator()(Velto::IStreamGrabber* streamGrabber) const noexcept {
    SdkStep(
        CameraLogCategory(), [&] { streamGrabber->Close(); }, "Failed to close stream grabber: %hs");
}

void RemovalCallbackDeregistration::operator()(Velto::DeviceCallbackHandle handle) const noexcept {
    SdkStep(
        CameraLogCategory(), [&] { device->DeregisterRemovalCallback(handle); },
        "Failed to deregister removal callback: %hs");
}
