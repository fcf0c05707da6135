// One emulated camera from being plugged in until it is lost: its features, its sensor (the
// acquisition engine), who has it open, and what its device objects need to know when it goes.
// A re-plugged camera is a new EmulatedCamera; device objects of the old one stay removed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/velto/acquisitionengine.h"
#include "platform/velto/cameradescription.h"
#include "platform/velto/camerafeatures.h"
#include "platform/velto/veltotest.h"

namespace veltoimpl {

class Device;

class EmulatedCamera {
public:
    // onScriptedUnplug: see AcquisitionEngine.
    EmulatedCamera(std::shared_ptr<const CameraDescription> description, bool heldByOtherApplication,
                   std::function<void()> onScriptedUnplug);
    ~EmulatedCamera();
    EmulatedCamera(const EmulatedCamera&) = delete;
    EmulatedCamera& operator=(const EmulatedCamera&) = delete;

    const CameraDescription& Description() const { return *m_description; }
    const std::string& FullName() const { return m_fullName; }
    CameraFeatures& Features() { return m_features; }
    AcquisitionEngine& Engine() { return m_engine; }

    // Access arbitration between the camera's openers (device objects, other applications).
    void Open(const Device* opener, Velto::AccessModeSet mode);
    void Close(const Device* opener);
    // The one stream channel: AccessException when another grabber has it.
    void ClaimStream(const void* grabber);
    void ReleaseStream(const void* grabber);
    // What the stream grabbers do with the channel, counted for CameraState.
    void CountRegisteredBuffers(int change) { m_buffersRegistered += change; }
    void CountGrabPrepared() { ++m_grabsPrepared; }
    void CountGrabFinished() { ++m_grabsFinished; }

    void AddDevice(Device* device);
    void RemoveDevice(Device* device);

    // The camera is lost: acquisition ends for good and every feature access throws. Returns the
    // removal callbacks of every device object of the camera, with that device.
    std::vector<std::pair<Velto::IVeltoDevice*, Velto::DeviceCallback>> Remove();
    bool Removed() const;

    void SetHeldByOtherApplication(bool held);
    // Negative: no limit.
    void SetRegistrationMemoryLimit(int64_t bytes) { m_registrationLimit = bytes; }
    int64_t RegistrationMemoryLimit() const { return m_registrationLimit; }

    // Feature faults, on the device node map or on the maps of the device objects (stream grabber,
    // transport layer). InvalidArgumentException when no map has the feature.
    void InjectFeatureFault(const veltotest::Fault& fault);
    // Applies the device-object map faults to a new device object.
    void ApplyDeviceFaults(Device& device);
    void ClearFaults();

    veltotest::CameraState State() const;

private:
    const std::shared_ptr<const CameraDescription> m_description;
    const std::string m_fullName;
    AcquisitionEngine m_engine;
    CameraFeatures m_features;
    std::atomic<int64_t> m_registrationLimit;
    std::atomic<int> m_buffersRegistered{0};
    std::atomic<uint64_t> m_grabsPrepared{0};
    std::atomic<uint64_t> m_grabsFinished{0};

    mutable std::mutex m_mutex;
    bool m_removed = false;
    bool m_heldByOtherApplication;
    std::vector<std::pair<const Device*, Velto::AccessModeSet>> m_openers;
    uint64_t m_opens = 0;
    const Device* m_controller = nullptr;
    const void* m_streamGrabber = nullptr;
    std::vector<Device*> m_devices;
    std::vector<veltotest::Fault> m_deviceFaults;
};

}  // namespace veltoimpl
