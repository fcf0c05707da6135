/*
 * Finds GigE Vision cameras on the configured targets, makes device objects for them and keeps the
 * one layer object that clients share. Enumeration and creation each run a fresh discovery, so no
 * list of cameras is kept between calls and a device is matched by its full name. Created devices
 * belong to the layer until DestroyDevice or the layer's own end. Devices are built and destroyed
 * outside the mutexes, which guard only the device list and the layer with its use count.
 */
#include "platform/velto/gigetransport.h"

#include <algorithm>

#include "platform/velto/gvcp.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

namespace {

// Doubles as the layer's full name, which Create compares, and as the first part of each device's
// full name.
constexpr const char* kDeviceClass = "GigEVision";
constexpr int kDiscoveryTimeoutMs = 300;

Velto::CTlInfo LayerInfo() {
    Velto::CTlInfo info;
    info.SetFriendlyName("GigE Vision");
    info.SetFullName(kDeviceClass);
    info.SetDeviceClass(kDeviceClass);
    info.SetVendorName("Quorin");
    return info;
}

// Only the low four bits count, so callers can pass a shifted value without masking it.
char HexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

}  // namespace

GigeTransportLayer::GigeTransportLayer(const Velto::CTlInfo& info, NotificationThread& notifications)
    : m_info(info), m_notifications(notifications) {}

GigeTransportLayer::~GigeTransportLayer() = default;

std::vector<GigeTransportLayer::Found> GigeTransportLayer::DiscoverDevices() {
    std::vector<Found> found;
    for (const DiscoveredDevice& device : Discover(ConfiguredTargets(), kDiscoveryTimeoutMs)) {
        // The device's words as names are made of them: escaped, so that no '#' in a model or
        // serial makes two devices one name, and no control byte reaches a host's list.
        std::string serial = gvcp::EscapeNamePart(device.serial);
        // Without a serial the MAC takes its place, so that the full name still tells cameras
        // apart. The shifts 44 down to 0 give twelve digits, highest first: 0x0011AABBCC05 becomes
        // "0011AABBCC05".
        if (serial.empty())
            for (int shift = 44; shift >= 0; shift -= 4)
                serial += HexDigit(unsigned(device.mac >> shift));
        const std::string model = gvcp::EscapeNamePart(device.model);
        Velto::CDeviceInfo info;
        info.SetFriendlyName((model + " (" + serial + ")").c_str());
        info.SetFullName((std::string(kDeviceClass) + "#" + model + "#" + serial).c_str());
        info.SetDeviceClass(kDeviceClass);
        info.SetVendorName(gvcp::EscapeNamePart(device.manufacturer).c_str());
        info.SetModelName(model.c_str());
        info.SetSerialNumber(serial.c_str());
        found.push_back({info, device.endpoint});
    }
    return found;
}

// Returns what this call found, not the list's length: three cameras added to a list of two give 3
// and a list of five.
int GigeTransportLayer::EnumerateDevices(Velto::DeviceInfoList& list, bool addToList) {
    CheckFault("ITransportLayer::EnumerateDevices", m_info.GetFriendlyName().c_str());
    if (!addToList)
        list.clear();
    const std::vector<Found> found = DiscoverDevices();
    for (const Found& device : found)
        list.push_back(device.info);
    return int(found.size());
}

Velto::IVeltoDevice* GigeTransportLayer::CreateDevice(const Velto::CDeviceInfo& info) {
    CheckFault("ITransportLayer::CreateDevice", m_info.GetFriendlyName().c_str());
    const std::vector<Found> found = DiscoverDevices();
    // Only a camera that answers this discovery can be created; a silent one gives null, not an
    // exception.
    const auto device = std::find_if(found.begin(), found.end(),
                                     [&](const Found& f) { return f.info.GetFullName() == info.GetFullName(); });
    if (device == found.end())
        return nullptr;
    // Built before the lock is taken: a constructor that throws leaves the list as it was.
    auto created = std::make_unique<GigeDevice>(device->endpoint, device->info, m_notifications);
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(created));
    return m_devices.back().get();
}

void GigeTransportLayer::DestroyDevice(Velto::IVeltoDevice* device) {
    CheckFault("ITransportLayer::DestroyDevice", m_info.GetFriendlyName().c_str());
    std::unique_ptr<GigeDevice> destroyed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                     [device](const auto& owned) { return owned.get() == device; });
        if (it == m_devices.end())
            GENICAM_THROW(LogicalErrorException, "DestroyDevice: %p is no device of the GigE Vision transport layer",
                          static_cast<void*>(device));
        destroyed = std::move(*it);
        m_devices.erase(it);
    }
    // Destroyed outside the lock: closing releases the camera over the network.
}

GigeLayers& GigeLayers::Instance() {
    // Never destroyed: its notification thread may run until the process ends.
    static GigeLayers* layers = new GigeLayers();
    return *layers;
}

Velto::TlInfoList GigeLayers::TransportLayers() const {
    if (ConfiguredTargets().empty())
        return {};
    return {LayerInfo()};
}

Velto::ITransportLayer* GigeLayers::Create(const Velto::CTlInfo& info) {
    if (info.GetFullName() != kDeviceClass || ConfiguredTargets().empty())
        return nullptr;
    std::lock_guard lock(m_mutex);
    // The first client makes the layer and later ones share it. The count rises only after that,
    // so a failed construction leaves no use behind.
    if (!m_layer)
        m_layer = std::make_unique<GigeTransportLayer>(LayerInfo(), m_notifications);
    ++m_uses;
    return m_layer.get();
}

bool GigeLayers::Release(const Velto::ITransportLayer* transportLayer) {
    std::unique_ptr<GigeTransportLayer> released;
    {
        std::lock_guard lock(m_mutex);
        if (!m_layer || transportLayer != m_layer.get())
            return false;
        // Only the last use moves the layer out; it is then destroyed after the inner scope has
        // let go of the mutex.
        if (--m_uses == 0)
            released = std::move(m_layer);
    }
    return true;
}

void GigeLayers::ReleaseAll() {
    std::unique_ptr<GigeTransportLayer> released;
    std::lock_guard lock(m_mutex);
    // Declared before the lock, the pointer is destroyed after it, so the layer ends with the
    // mutex free, whatever the count was.
    released = std::move(m_layer);
    m_uses = 0;
}

}  // namespace veltoimpl
