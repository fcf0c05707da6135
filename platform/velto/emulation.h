// The emulated world: transport layers, the cameras plugged into them and the notification
// thread. Like real cameras it exists whether or not a client has initialised the SDK, and it is
// made when first needed (from VELTO_EMULATION or the defaults). The transport-layer objects that
// clients create belong to the initialised SDK and go with the last VeltoTerminate. Test control
// changes the world; the factory and transport layers read it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/velto/cameradescription.h"
#include "platform/velto/emulatedcamera.h"
#include "platform/velto/notificationthread.h"
#include "platform/velto/velto.h"
#include "platform/velto/veltotest.h"

namespace veltoimpl {

class TransportLayer;

class Emulation {
public:
    // The process's emulation; never destroyed, since its threads may run until the process ends.
    static Emulation& instance();

    // The library guard's count: the last terminate destroys every transport layer and device
    // object clients still hold.
    void initialize();
    // True for the last terminate.
    bool terminate();
    // RuntimeException while the SDK is not initialised.
    void requireInitialized() const;

    Velto::TlInfoList transportLayers() const;
    Velto::ITransportLayer* createTransportLayer(const Velto::CTlInfo& info);
    void releaseTransportLayer(const Velto::ITransportLayer* transportLayer);

    Velto::DeviceInfoList devicesOf(const std::string& layer) const;
    // Null when no camera of that full name is plugged into that layer now.
    std::shared_ptr<EmulatedCamera> pluggedCamera(const std::string& layer, const std::string& fullName) const;

    void load(const EmulationDescription& description);
    void reset();
    std::string addCamera(const std::string& layer, const std::string& cameraJson);
    void removeCamera(const std::string& fullName);
    void unplug(const std::string& fullName);
    void replug(const std::string& fullName);
    void setHeldByOtherApplication(const std::string& fullName, bool held);
    void fireHardwareTrigger(const std::string& fullName, const std::string& line);
    void setFillObserver(const std::string& fullName, veltotest::FillObserver observer, void* context);
    void injectFault(const veltotest::Fault& fault);
    void injectGrabResultFault(const veltotest::GrabResultFault& fault);
    void setRegistrationMemoryLimit(const std::string& fullName, int64_t bytes);
    void clearFaults();
    veltotest::CameraState state(const std::string& fullName) const;

private:
    explicit Emulation(EmulationDescription startDescription);

    struct CameraSlot {
        std::shared_ptr<const CameraDescription> description;
        bool heldByOtherApplication = false;
        std::shared_ptr<EmulatedCamera> camera;  // null while unplugged
    };
    struct LayerSlot {
        std::string name;
        Velto::CTlInfo info;
        std::vector<std::shared_ptr<CameraSlot>> cameras;
    };

    // Under m_mutex.
    std::shared_ptr<CameraSlot> slotOf(const std::string& fullName) const;
    std::shared_ptr<EmulatedCamera> pluggedCameraOf(const std::string& fullName) const;
    void plugIn(const std::shared_ptr<CameraSlot>& slot);
    std::shared_ptr<CameraSlot> newSlot(CameraDescription description);
    LayerSlot* layerOf(const std::string& name);

    // Runs the camera's removal callbacks on the notification thread and waits for them.
    void announceRemoval(std::shared_ptr<EmulatedCamera> camera);
    void scriptedUnplug(const std::weak_ptr<CameraSlot>& slot);

    const EmulationDescription m_startDescription;
    NotificationThread m_notifications;
    mutable std::mutex m_mutex;
    int m_initCount = 0;
    std::vector<LayerSlot> m_layers;
    std::vector<std::pair<std::unique_ptr<TransportLayer>, int>> m_createdLayers;  // with use counts
};

}  // namespace veltoimpl
