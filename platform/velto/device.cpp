#include "platform/velto/device.h"

#include "platform/velto/operationfaults.h"

namespace veltoimpl {

Device::Device(std::shared_ptr<EmulatedCamera> camera, const Velto::CDeviceInfo& info)
    : m_camera(std::move(camera)), m_info(info), m_grabber(*this), m_chunkParser(*this) {
    if (m_camera->Description().Has("MigrationModeEnable")) {
        m_tlFeatures.emplace("TransportLayer");
        m_tlFeatures->AddBoolean(
            {.name = "MigrationModeEnable",
             .text = {.displayName = {}, .description = "Uses the newer standard feature names.", .toolTip = {}}});
    }
    m_camera->AddDevice(this);
    m_camera->ApplyDeviceFaults(*this);
}

Device::~Device() {
    m_camera->RemoveDevice(this);
    Shutdown();
}

void Device::Open(Velto::AccessModeSet mode) {
    CheckFault("IVeltoDevice::Open", Scope());
    std::lock_guard lock(m_mutex);
    if (m_openMode)
        GENICAM_THROW(LogicalErrorException, "The device %s is open already", Scope().c_str());
    m_camera->Open(this, mode);
    m_openMode = mode;
}

void Device::Close() {
    CheckFault("IVeltoDevice::Close", Scope());
    Shutdown();
}

void Device::Shutdown() {
    m_grabber.Shutdown();
    {
        std::lock_guard lock(m_mutex);
        if (!m_openMode)
            return;
        m_openMode.reset();
    }
    m_camera->Close(this);
}

bool Device::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.has_value();
}

Velto::AccessModeSet Device::GetAccessMode() const {
    std::lock_guard lock(m_mutex);
    return m_openMode.value_or(Velto::AccessModeSet());
}

void Device::RequireStreamAccess() const {
    if (m_camera->Removed())
        GENICAM_THROW(RuntimeException, "The device %s has been removed", Scope().c_str());
    if (!GetAccessMode().Contains(Velto::Stream))
        GENICAM_THROW(AccessException, "The device %s is not open with Stream access", Scope().c_str());
}

Velto::IStreamGrabber* Device::GetStreamGrabber(uint32_t index) {
    CheckFault("IVeltoDevice::GetStreamGrabber", Scope());
    return index == 0 ? &m_grabber : nullptr;
}

GenApi::INodeMap* Device::GetNodeMap() {
    CheckFault("IVeltoDevice::GetNodeMap", Scope());
    if (!IsOpen())
        GENICAM_THROW(LogicalErrorException, "The device %s is not open", Scope().c_str());
    return m_camera->Features().NodeMap();
}

GenApi::INodeMap* Device::GetTLNodeMap() {
    CheckFault("IVeltoDevice::GetTLNodeMap", Scope());
    return m_tlFeatures ? m_tlFeatures->NodeMap() : nullptr;
}

Velto::IChunkParser* Device::CreateChunkParser() {
    CheckFault("IVeltoDevice::CreateChunkParser", Scope());
    return m_camera->Features().HasChunks() ? &m_chunkParser : nullptr;
}

Velto::DeviceCallbackHandle Device::RegisterRemovalCallback(Velto::DeviceCallback callback) {
    CheckFault("IVeltoDevice::RegisterRemovalCallback", Scope());
    if (!callback)
        GENICAM_THROW(InvalidArgumentException, "RegisterRemovalCallback: the callback is empty");
    return m_removalCallbacks.Add(std::move(callback));
}

bool Device::DeregisterRemovalCallback(Velto::DeviceCallbackHandle handle) {
    CheckFault("IVeltoDevice::DeregisterRemovalCallback", Scope());
    return m_removalCallbacks.Remove(handle);
}

void Device::InjectMapFault(const veltotest::Fault& fault) {
    if (fault.target == "MigrationModeEnable") {
        if (m_tlFeatures)
            m_tlFeatures->InjectFault(fault.target.c_str(), fault.access, fault.description.c_str(), fault.kind,
                                      fault.count);
        return;
    }
    m_grabber.InjectFault(fault);
}

void Device::ClearMapFaults() {
    if (m_tlFeatures)
        m_tlFeatures->ClearFaults();
    m_grabber.ClearFaults();
}

}  // namespace veltoimpl
