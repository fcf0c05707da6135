#include "platform/velto/emulatedcamera.h"

#include <algorithm>

#include "platform/velto/device.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

EmulatedCamera::EmulatedCamera(std::shared_ptr<const CameraDescription> description, bool heldByOtherApplication,
                               std::function<void()> onScriptedUnplug)
    : m_description(std::move(description)),
      m_fullName(m_description->FullName()),
      m_engine(*m_description, InitialSettings(*m_description), std::move(onScriptedUnplug)),
      m_features(*m_description, m_engine),
      m_registrationLimit(m_description->registrationMemoryLimit.value_or(-1)),
      m_heldByOtherApplication(heldByOtherApplication) {
    for (const DescribedFault& fault : m_description->faults) {
        const veltotest::Fault injected{fault.target, m_fullName,   fault.description,
                                        fault.kind,   fault.access, fault.count};
        if (OperationFaults::IsOperation(fault.target))
            OperationFaults::Instance().Add(injected);
        else
            InjectFeatureFault(injected);
    }
}

EmulatedCamera::~EmulatedCamera() = default;

void EmulatedCamera::Open(const Device* opener, Velto::AccessModeSet mode) {
    using Velto::Control;
    using Velto::Exclusive;
    std::lock_guard lock(m_mutex);
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device %s has been removed", m_fullName.c_str());
    const bool takesControl = mode.Contains(Control) || mode.Contains(Exclusive);
    if (takesControl && m_heldByOtherApplication)
        GENICAM_THROW(AccessException, "The device %s is opened by another application", m_fullName.c_str());
    if (takesControl && m_controller)
        GENICAM_THROW(AccessException, "The device %s is controlled by another device object", m_fullName.c_str());
    const bool exclusiveHeld = std::any_of(m_openers.begin(), m_openers.end(),
                                           [](const auto& entry) { return entry.second.Contains(Exclusive); });
    if (exclusiveHeld || (mode.Contains(Exclusive) && !m_openers.empty()))
        GENICAM_THROW(AccessException, "The device %s is held exclusively", m_fullName.c_str());
    m_openers.emplace_back(opener, mode);
    ++m_opens;
    if (takesControl)
        m_controller = opener;
}

void EmulatedCamera::Close(const Device* opener) {
    bool wasController = false;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_openers, [opener](const auto& entry) { return entry.first == opener; });
        wasController = m_controller == opener;
        if (wasController)
            m_controller = nullptr;
    }
    // Losing its controller, the camera stops acquiring.
    if (wasController)
        m_features.StopAcquisition();
}

void EmulatedCamera::ClaimStream(const void* grabber) {
    std::lock_guard lock(m_mutex);
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device %s has been removed", m_fullName.c_str());
    if (m_streamGrabber && m_streamGrabber != grabber)
        GENICAM_THROW(AccessException, "The stream channel of %s is in use by another stream grabber",
                      m_fullName.c_str());
    m_streamGrabber = grabber;
}

void EmulatedCamera::ReleaseStream(const void* grabber) {
    std::lock_guard lock(m_mutex);
    if (m_streamGrabber == grabber)
        m_streamGrabber = nullptr;
}

void EmulatedCamera::AddDevice(Device* device) {
    std::lock_guard lock(m_mutex);
    m_devices.push_back(device);
}

void EmulatedCamera::RemoveDevice(Device* device) {
    std::lock_guard lock(m_mutex);
    std::erase(m_devices, device);
}

std::vector<std::pair<Velto::IVeltoDevice*, Velto::DeviceCallback>> EmulatedCamera::Remove() {
    m_engine.Halt();
    m_features.MarkRemoved();
    std::lock_guard lock(m_mutex);
    m_removed = true;
    std::vector<std::pair<Velto::IVeltoDevice*, Velto::DeviceCallback>> callbacks;
    for (Device* device : m_devices)
        for (Velto::DeviceCallback& callback : device->CopyRemovalCallbacks())
            callbacks.emplace_back(device, std::move(callback));
    return callbacks;
}

bool EmulatedCamera::Removed() const {
    std::lock_guard lock(m_mutex);
    return m_removed;
}

void EmulatedCamera::SetHeldByOtherApplication(bool held) {
    std::lock_guard lock(m_mutex);
    m_heldByOtherApplication = held;
}

void EmulatedCamera::InjectFeatureFault(const veltotest::Fault& fault) {
    if (m_features.Has(fault.target)) {
        m_features.InjectFault(fault.target, fault.access, fault.description, fault.kind, fault.count);
        return;
    }
    const bool tlFeature = fault.target == "MigrationModeEnable" && m_description->Has("MigrationModeEnable");
    if (!tlFeature && !StreamGrabber::HasFeature(fault.target))
        GENICAM_THROW(InvalidArgumentException, "%s has no feature called %s", m_fullName.c_str(),
                      fault.target.c_str());
    std::lock_guard lock(m_mutex);
    m_deviceFaults.push_back(fault);
    for (Device* device : m_devices)
        device->InjectMapFault(fault);
}

void EmulatedCamera::ApplyDeviceFaults(Device& device) {
    std::lock_guard lock(m_mutex);
    for (const veltotest::Fault& fault : m_deviceFaults)
        device.InjectMapFault(fault);
}

void EmulatedCamera::ClearFaults() {
    m_features.ClearFaults();
    m_engine.ClearResultFaults();
    m_registrationLimit = -1;
    std::lock_guard lock(m_mutex);
    m_deviceFaults.clear();
    for (Device* device : m_devices)
        device->ClearMapFaults();
}

veltotest::CameraState EmulatedCamera::State() const {
    const AcquisitionCounters counters = m_engine.Counters();
    std::lock_guard lock(m_mutex);
    veltotest::CameraState state;
    state.plugged = !m_removed;
    state.heldByOtherApplication = m_heldByOtherApplication;
    state.openDevices = int(m_openers.size());
    state.opens = m_opens;
    for (const auto& [opener, mode] : m_openers)
        if (opener == m_controller)
            state.controllerAccessBits = mode.Bits();
    state.acquiring = counters.acquiring;
    state.framesMade = counters.framesMade;
    state.framesLost = counters.framesLost;
    state.resultsFilled = counters.resultsFilled;
    state.triggersIgnored = counters.triggersIgnored;
    state.buffersRegistered = m_buffersRegistered;
    state.grabsPrepared = m_grabsPrepared;
    state.grabsFinished = m_grabsFinished;
    return state;
}

}  // namespace veltoimpl
