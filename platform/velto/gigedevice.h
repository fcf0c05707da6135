// A device object for a GigE Vision camera: control privilege and its heartbeat, the node map
// interpreted from the camera's own description (with the older feature names derived), the
// stream grabber, and loss when the heartbeat goes unanswered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/genicam/xmlnodemap.h"
#include "platform/velto/gigeport.h"
#include "platform/velto/gigestreamgrabber.h"
#include "platform/velto/gvcp.h"
#include "platform/velto/notificationthread.h"
#include "platform/velto/removalcallbacks.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

class GigeDevice final : public Velto::IVeltoDevice {
public:
    GigeDevice(GvcpEndpoint endpoint, const Velto::CDeviceInfo& info, NotificationThread& notifications);
    ~GigeDevice() override;

    void Open(Velto::AccessModeSet mode) override;
    void Close() override;
    bool IsOpen() const override;
    Velto::AccessModeSet GetAccessMode() const override;
    const Velto::CDeviceInfo& GetDeviceInfo() const override { return m_info; }
    uint32_t GetNumStreamGrabberChannels() const override { return 1; }
    Velto::IStreamGrabber* GetStreamGrabber(uint32_t index) override;
    GenApi::INodeMap* GetNodeMap() override;
    GenApi::INodeMap* GetTLNodeMap() override { return nullptr; }
    Velto::IChunkParser* CreateChunkParser() override { return nullptr; }
    Velto::DeviceCallbackHandle RegisterRemovalCallback(Velto::DeviceCallback callback) override;
    bool DeregisterRemovalCallback(Velto::DeviceCallbackHandle handle) override;
    bool IsRemoved() const override { return m_removed; }

    // For the stream grabber: AccessException unless open with Stream access, RuntimeException once
    // the camera is lost.
    void RequireStreamAccess() const;
    GvcpClient& Client() { return m_client; }

private:
    void Shutdown();
    void KeepPrivilege(std::chrono::milliseconds interval);
    void Lose();

    const Velto::CDeviceInfo m_info;
    NotificationThread& m_notifications;
    GvcpClient m_client;
    std::atomic<bool> m_removed{false};
    GigePort m_port{m_client, m_removed};
    GigeStreamGrabber m_grabber{*this};

    mutable std::mutex m_mutex;
    std::optional<Velto::AccessModeSet> m_openMode;
    std::unique_ptr<genapiimpl::CXmlNodeMap> m_features;  // read at the first GetNodeMap, kept after
    RemovalCallbacks m_removalCallbacks;

    std::mutex m_heartbeatMutex;
    std::condition_variable m_heartbeatStop;
    bool m_stopHeartbeat = false;
    std::thread m_heartbeat;
};

}  // namespace veltoimpl
