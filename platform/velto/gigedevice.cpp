#include "platform/velto/gigedevice.h"

#include <algorithm>

#include "platform/velto/gigedescription.h"
#include "platform/velto/namingfacade.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

namespace {

constexpr uint32_t kExclusivePrivilege = 1;
constexpr uint32_t kControlPrivilege = 2;
// Whatever a device answers, opening it and reading its description end within these.
constexpr std::chrono::seconds kOpenLimit{10};
constexpr std::chrono::seconds kDescriptionLimit{30};

}  // namespace

GigeDevice::GigeDevice(GvcpEndpoint endpoint, const Velto::CDeviceInfo& info, NotificationThread& notifications)
    : m_info(info), m_notifications(notifications), m_client(endpoint) {}

GigeDevice::~GigeDevice() {
    Shutdown();
    // A removal notice already posted refers to this object: let it run first (at once when this is
    // destroyed from within it).
    m_notifications.Run([] {});
}

void GigeDevice::Open(Velto::AccessModeSet mode) {
    std::lock_guard lock(m_mutex);
    if (m_openMode)
        GENICAM_THROW(LogicalErrorException, "The device %s is open already", m_info.GetFullName().c_str());
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device has been removed");
    const bool exclusive = mode.Contains(Velto::Exclusive);
    if (exclusive || mode.Contains(Velto::Control)) {
        // A device held by another controller denies the write, or (some do) ignores it while it
        // still answers reads: then the privilege register shows the other holder.
        const GvcpDeadline deadline("opening it", kOpenLimit);
        bool denied = false;
        try {
            m_client.WriteRegister(gvcp::kControlPrivilege, exclusive ? kExclusivePrivilege : kControlPrivilege,
                                   &deadline);
        } catch (const GenICam::AccessException&) {
            denied = true;
        } catch (const GenICam::TimeoutException&) {
            if ((m_client.ReadRegister(gvcp::kControlPrivilege, &deadline) &
                 (kExclusivePrivilege | kControlPrivilege)) == 0)
                throw;
            denied = true;
        }
        if (denied)
            GENICAM_THROW(AccessException, "The device %s is opened by another application",
                          m_info.GetFullName().c_str());
        // The device drops the privilege when it hears nothing for its heartbeat time-out.
        const uint32_t timeoutMs =
            std::clamp<uint32_t>(m_client.ReadRegister(gvcp::kHeartbeatTimeout, &deadline), 500, 60000);
        const auto interval = std::chrono::milliseconds(std::min<uint32_t>(timeoutMs / 3, 1000));
        m_stopHeartbeat = false;
        m_heartbeat = std::thread([this, interval] { KeepPrivilege(interval); });
    }
    m_openMode = mode;
}

void GigeDevice::Close() {
    Shutdown();
}

void GigeDevice::Shutdown() {
    m_grabber.Shutdown();
    std::thread heartbeat;
    bool hadControl = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_openMode)
            return;
        hadControl = m_heartbeat.joinable();
        heartbeat = std::move(m_heartbeat);
        m_openMode.reset();
    }
    {
        std::lock_guard lock(m_heartbeatMutex);
        m_stopHeartbeat = true;
    }
    m_heartbeatStop.notify_all();
    if (heartbeat.joinable())
        heartbeat.join();
    if (hadControl && !m_removed) {
        try {
            m_client.WriteRegister(gvcp::kControlPrivilege, 0);
        } catch (const GenICam::GenericException& e) {
            vtlog::LogTrace(vtlog::LogGetCatID("velto.GigE"), 64, "%s: the control privilege was not released: %s",
                            m_info.GetFullName().c_str(), e.GetDescription());
        }
    }
}

bool GigeDevice::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.has_value();
}

Velto::AccessModeSet GigeDevice::GetAccessMode() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.value_or(Velto::AccessModeSet());
}

Velto::IStreamGrabber* GigeDevice::GetStreamGrabber(uint32_t index) {
    return index == 0 ? &m_grabber : nullptr;
}

GenApi::INodeMap* GigeDevice::GetNodeMap() {
    std::lock_guard lock(m_mutex);
    if (!m_openMode)
        GENICAM_THROW(LogicalErrorException, "The device %s is not open", m_info.GetFullName().c_str());
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device has been removed");
    if (!m_features) {
        const GvcpDeadline deadline("reading its description", kDescriptionLimit);
        const std::string description = ReadDeviceDescription([&](uint32_t address, void* buffer, size_t length) {
            m_client.ReadMemory(address, buffer, length, &deadline);
        });
        m_features = std::make_unique<genapiimpl::CXmlNodeMap>(description.data(), description.size(), m_port,
                                                               m_info.GetModelName(), LegacyFeatureNames());
    }
    return m_features->NodeMap();
}

Velto::DeviceCallbackHandle GigeDevice::RegisterRemovalCallback(Velto::DeviceCallback callback) {
    return m_removalCallbacks.Add(std::move(callback));
}

bool GigeDevice::DeregisterRemovalCallback(Velto::DeviceCallbackHandle handle) {
    return m_removalCallbacks.Remove(handle);
}

void GigeDevice::RequireStreamAccess() const {
    std::lock_guard lock(m_mutex);
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device has been removed");
    if (!m_openMode || !m_openMode->Contains(Velto::Stream))
        GENICAM_THROW(AccessException, "The device %s is not open for streaming", m_info.GetFullName().c_str());
}

// Reading the privilege register is the heartbeat. The client's own retries ride out single lost
// datagrams; a heartbeat that no try gets an answer to means the camera is gone.
void GigeDevice::KeepPrivilege(std::chrono::milliseconds interval) {
    std::unique_lock lock(m_heartbeatMutex);
    while (!m_heartbeatStop.wait_for(lock, interval, [this] { return m_stopHeartbeat; })) {
        lock.unlock();
        try {
            m_client.ReadRegister(gvcp::kControlPrivilege);
        } catch (const GenICam::TimeoutException&) {
            Lose();
            return;
        } catch (const GenICam::GenericException& e) {
            vtlog::LogTrace(vtlog::LogGetCatID("velto.GigE"), 64, "%s: heartbeat: %s", m_info.GetFullName().c_str(),
                            e.GetDescription());
        }
        lock.lock();
    }
}

void GigeDevice::Lose() {
    if (m_removed.exchange(true))
        return;
    vtlog::LogTrace(vtlog::LogGetCatID("velto.GigE"), 128, "%s does not answer its heartbeat: removed",
                    m_info.GetFullName().c_str());
    m_grabber.DeviceLost();
    m_notifications.Post([this] {
        for (const Velto::DeviceCallback& callback : m_removalCallbacks.Copy())
            callback(this);
    });
}

}  // namespace veltoimpl
