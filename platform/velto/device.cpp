#include "platform/velto/device.h"

#include "platform/velto/operationfaults.h"

namespace veltoimpl {

Device::Device(std::shared_ptr<EmulatedCamera> camera, const Velto::CDeviceInfo& info)
    : m_camera(std::move(camera)), m_info(info), m_grabber(*this), m_chunkParser(*this) {
    if (m_camera->description().has("MigrationModeEnable")) {
        m_tlFeatures.emplace("TransportLayer");
        m_tlFeatures->addBoolean(
            {.name = "MigrationModeEnable",
             .text = {.displayName = {}, .description = "Uses the newer standard feature names.", .toolTip = {}}});
    }
    m_camera->addDevice(this);
    m_camera->applyDeviceFaults(*this);
}

Device::~Device() {
    m_camera->removeDevice(this);
    shutdown();
}

void Device::Open(Velto::AccessModeSet mode) {
    checkFault("IVeltoDevice::Open", scope());
    std::lock_guard lock(m_mutex);
    if (m_openMode)
        GENICAM_THROW(LogicalErrorException, "The device %s is open already", scope().c_str());
    m_camera->open(this, mode);
    m_openMode = mode;
}

void Device::Close() {
    checkFault("IVeltoDevice::Close", scope());
    shutdown();
}

void Device::shutdown() {
    m_grabber.shutdown();
    {
        std::lock_guard lock(m_mutex);
        if (!m_openMode)
            return;
        m_openMode.reset();
    }
    m_camera->close(this);
}

bool Device::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.has_value();
}

Velto::AccessModeSet Device::GetAccessMode() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.value_or(Velto::AccessModeSet());
}

void Device::requireStreamAccess() const {
    if (m_camera->removed())
        GENICAM_THROW(RuntimeException, "The device %s has been removed", scope().c_str());
    if (!GetAccessMode().Contains(Velto::Stream))
        GENICAM_THROW(AccessException, "The device %s is not open with Stream access", scope().c_str());
}

Velto::IStreamGrabber* Device::GetStreamGrabber(uint32_t index) {
    checkFault("IVeltoDevice::GetStreamGrabber", scope());
    return index == 0 ? &m_grabber : nullptr;
}

GenApi::INodeMap* Device::GetNodeMap() {
    checkFault("IVeltoDevice::GetNodeMap", scope());
    if (!IsOpen())
        GENICAM_THROW(LogicalErrorException, "The device %s is not open", scope().c_str());
    return m_camera->features().nodeMap();
}

GenApi::INodeMap* Device::GetTLNodeMap() {
    checkFault("IVeltoDevice::GetTLNodeMap", scope());
    return m_tlFeatures ? m_tlFeatures->nodeMap() : nullptr;
}

Velto::IChunkParser* Device::CreateChunkParser() {
    checkFault("IVeltoDevice::CreateChunkParser", scope());
    return m_camera->features().hasChunks() ? &m_chunkParser : nullptr;
}

Velto::DeviceCallbackHandle Device::RegisterRemovalCallback(Velto::DeviceCallback callback) {
    checkFault("IVeltoDevice::RegisterRemovalCallback", scope());
    if (!callback)
        GENICAM_THROW(InvalidArgumentException, "RegisterRemovalCallback: the callback is empty");
    return m_removalCallbacks.add(std::move(callback));
}

bool Device::DeregisterRemovalCallback(Velto::DeviceCallbackHandle handle) {
    checkFault("IVeltoDevice::DeregisterRemovalCallback", scope());
    return m_removalCallbacks.remove(handle);
}

void Device::injectMapFault(const veltotest::Fault& fault) {
    if (fault.target == "MigrationModeEnable") {
        if (m_tlFeatures)
            m_tlFeatures->injectFault(fault.target.c_str(), fault.access, fault.description.c_str(), fault.kind,
                                      fault.count);
        return;
    }
    m_grabber.injectFault(fault);
}

void Device::clearMapFaults() {
    if (m_tlFeatures)
        m_tlFeatures->clearFaults();
    m_grabber.clearFaults();
}

}  // namespace veltoimpl
