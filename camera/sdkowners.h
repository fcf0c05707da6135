// Owners of the camera SDK's objects (UniqueAny, common/uniqueany.h): each gives its object back
// the way the SDK takes it, logging a failure as an SDK step does; none throws. Where several are
// held together, they are declared in the order they are made, so that they go in the reverse one
// (a removal callback before the stream grabber's close, that before the device's destruction, and
// every device before the transport layer that made it).
#pragma once

#include "common/uniqueany.h"
#include "platform/velto/velto.h"

// Released to the factory (counted: one release per creation).
struct TransportLayerRelease {
    void operator()(Velto::ITransportLayer* transportLayer) const noexcept;
};
using UniqueTransportLayer = UniqueAny<Velto::ITransportLayer*, TransportLayerRelease>;

// Closed, then destroyed through the transport layer that made it.
struct DeviceDestruction {
    Velto::ITransportLayer* transportLayer = nullptr;
    void operator()(Velto::IVeltoDevice* device) const noexcept;
};
using UniqueDevice = UniqueAny<Velto::IVeltoDevice*, DeviceDestruction>;

// Closed; the device keeps the object itself.
struct StreamGrabberClose {
    void operator()(Velto::IStreamGrabber* streamGrabber) const noexcept;
};
using UniqueStreamGrabber = UniqueAny<Velto::IStreamGrabber*, StreamGrabberClose>;

// Deregistered from its device.
struct RemovalCallbackDeregistration {
    Velto::IVeltoDevice* device = nullptr;
    void operator()(Velto::DeviceCallbackHandle handle) const noexcept;
};
using UniqueRemovalCallback = UniqueAny<Velto::DeviceCallbackHandle, RemovalCallbackDeregistration>;
