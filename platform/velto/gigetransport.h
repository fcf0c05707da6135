// The GigE Vision transport layer beside the emulation (device class "GigEVision"). It exists only
// while VELTO_GIGE names targets, and discovery asks only those.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/velto/gigedevice.h"
#include "platform/velto/notificationthread.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

class GigeTransportLayer final : public Velto::ITransportLayer {
public:
    GigeTransportLayer(const Velto::CTlInfo& info, NotificationThread& notifications);
    ~GigeTransportLayer() override;

    const Velto::CTlInfo& GetTlInfo() const override { return m_info; }
    int EnumerateDevices(Velto::DeviceInfoList& list, bool addToList) override;
    Velto::IVeltoDevice* CreateDevice(const Velto::CDeviceInfo& info) override;
    void DestroyDevice(Velto::IVeltoDevice* device) override;

private:
    struct Found {
        Velto::CDeviceInfo info;
        GvcpEndpoint endpoint;
    };
    std::vector<Found> DiscoverDevices();

    const Velto::CTlInfo m_info;
    NotificationThread& m_notifications;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<GigeDevice>> m_devices;
};

// The factory's side: the layer's information, and the layer objects clients created (counted).
class GigeLayers {
public:
    static GigeLayers& Instance();

    // Empty unless VELTO_GIGE names a target.
    Velto::TlInfoList TransportLayers() const;
    // Null when the information is not this layer's.
    Velto::ITransportLayer* Create(const Velto::CTlInfo& info);
    // False when the pointer is no layer of these.
    bool Release(const Velto::ITransportLayer* transportLayer);
    // With the SDK's last terminate.
    void ReleaseAll();

private:
    GigeLayers() = default;

    NotificationThread m_notifications;
    std::mutex m_mutex;
    std::unique_ptr<GigeTransportLayer> m_layer;
    int m_uses = 0;
};

}  // namespace veltoimpl
