#include "platform/velto/transportlayer.h"

#include <algorithm>

#include "platform/velto/emulation.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

TransportLayer::TransportLayer(Emulation& emulation, std::string name, const Velto::CTlInfo& info)
    : m_emulation(emulation), m_name(std::move(name)), m_info(info) {}

TransportLayer::~TransportLayer() = default;

int TransportLayer::EnumerateDevices(Velto::DeviceInfoList& list, bool addToList) {
    CheckFault("ITransportLayer::EnumerateDevices", m_name);
    const Velto::DeviceInfoList found = m_emulation.DevicesOf(m_name);
    if (!addToList)
        list.clear();
    list.insert(list.end(), found.begin(), found.end());
    return int(found.size());
}

Velto::IVeltoDevice* TransportLayer::CreateDevice(const Velto::CDeviceInfo& info) {
    CheckFault("ITransportLayer::CreateDevice", m_name);
    std::shared_ptr<EmulatedCamera> camera = m_emulation.PluggedCamera(m_name, info.GetFullName().c_str());
    if (!camera)
        return nullptr;
    const Velto::DeviceInfoList devices = m_emulation.DevicesOf(m_name);
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const Velto::CDeviceInfo& d) { return d.GetFullName() == info.GetFullName(); });
    auto device = std::make_unique<Device>(std::move(camera), found != devices.end() ? *found : info);
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}

void TransportLayer::DestroyDevice(Velto::IVeltoDevice* device) {
    CheckFault("ITransportLayer::DestroyDevice", m_name);
    std::unique_ptr<Device> destroyed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                     [device](const auto& owned) { return owned.get() == device; });
        if (it == m_devices.end())
            GENICAM_THROW(LogicalErrorException, "DestroyDevice: %p is no device of the %s transport layer",
                          static_cast<void*>(device), m_name.c_str());
        destroyed = std::move(*it);
        m_devices.erase(it);
    }
}

}  // namespace veltoimpl
