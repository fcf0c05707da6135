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
    static Emulation& Instance();

    // The library guard's count: the last terminate destroys every transport layer and device
    // object clients still hold.
    void Initialize();
    // True for the last terminate.
    bool Terminate();
    // RuntimeException while the SDK is not initialised.
    void RequireInitialized() const;

    Velto::TlInfoList TransportLayers() const;
    Velto::ITransportLayer* CreateTransportLayer(const Velto::CTlInfo& info);
    void ReleaseTransportLayer(const Velto::ITransportLayer* transportLayer);

    Velto::DeviceInfoList DevicesOf(const std::string& layer) const;
    // Null when no camera of that full name is plugged into that layer now.
    std::shared_ptr<EmulatedCamera> PluggedCamera(const std::string& layer, const std::string& fullName) const;

    void Load(const EmulationDescription& description);
    void Reset();
    std::string AddCamera(const std::string& layer, const std::string& cameraJson);
    void RemoveCamera(const std::string& fullName);
    void Unplug(const std::string& fullName);
    void Replug(const std::string& fullName);
    void SetHeldByOtherApplication(const std::string& fullName, bool held);
    void FireHardwareTrigger(const std::string& fullName, const std::string& line);
    void SetFillObserver(const std::string& fullName, veltotest::FillObserver observer, void* context);
    void InjectFault(const veltotest::Fault& fault);
    void InjectGrabResultFault(const veltotest::GrabResultFault& fault);
    void SetRegistrationMemoryLimit(const std::string& fullName, int64_t bytes);
    void ClearFaults();
    veltotest::CameraState State(const std::string& fullName) const;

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
    std::shared_ptr<CameraSlot> SlotOf(const std::string& fullName) const;
    std::shared_ptr<EmulatedCamera> PluggedCameraOf(const std::string& fullName) const;
    void PlugIn(const std::shared_ptr<CameraSlot>& slot);
    std::shared_ptr<CameraSlot> NewSlot(CameraDescription description);
    LayerSlot* LayerOf(const std::string& name);

    // Runs the camera's removal callbacks on the notification thread and waits for them.
    void AnnounceRemoval(std::shared_ptr<EmulatedCamera> camera);
    void ScriptedUnplug(const std::weak_ptr<CameraSlot>& slot);

    const EmulationDescription m_startDescription;
    NotificationThread m_notifications;
    mutable std::mutex m_mutex;
    int m_initCount = 0;
    std::vector<LayerSlot> m_layers;
    std::vector<std::pair<std::unique_ptr<TransportLayer>, int>> m_createdLayers;  // with use counts
};

}  // namespace veltoimpl
