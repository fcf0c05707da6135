// A device object: one client's handle on an emulated camera, with its open state and access
// mode, its stream grabber, its transport-layer settings, its chunk parser and its removal
// callbacks.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/chunkparser.h"
#include "platform/velto/emulatedcamera.h"
#include "platform/velto/removalcallbacks.h"
#include "platform/velto/streamgrabber.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

class Device final : public Velto::IVeltoDevice {
public:
    Device(std::shared_ptr<EmulatedCamera> camera, const Velto::CDeviceInfo& info);
    ~Device() override;

    void Open(Velto::AccessModeSet mode) override;
    void Close() override;
    bool IsOpen() const override;
    Velto::AccessModeSet GetAccessMode() const override;
    const Velto::CDeviceInfo& GetDeviceInfo() const override { return m_info; }
    uint32_t GetNumStreamGrabberChannels() const override { return 1; }
    Velto::IStreamGrabber* GetStreamGrabber(uint32_t index) override;
    GenApi::INodeMap* GetNodeMap() override;
    GenApi::INodeMap* GetTLNodeMap() override;
    Velto::IChunkParser* CreateChunkParser() override;
    Velto::DeviceCallbackHandle RegisterRemovalCallback(Velto::DeviceCallback callback) override;
    bool DeregisterRemovalCallback(Velto::DeviceCallbackHandle handle) override;
    bool IsRemoved() const override { return m_camera->Removed(); }

    EmulatedCamera& Camera() { return *m_camera; }
    const std::string& Scope() const { return m_camera->FullName(); }
    // AccessException unless the device is open with Stream access; RuntimeException once removed.
    void RequireStreamAccess() const;

    std::vector<Velto::DeviceCallback> CopyRemovalCallbacks() const { return m_removalCallbacks.Copy(); }
    // A fault on the stream grabber's or the transport layer's features.
    void InjectMapFault(const veltotest::Fault& fault);
    void ClearMapFaults();

private:
    // Close without the fault check, also for the destructor.
    void Shutdown();

    const std::shared_ptr<EmulatedCamera> m_camera;
    const Velto::CDeviceInfo m_info;
    std::optional<genapiimpl::CNodeMapBuilder> m_tlFeatures;
    StreamGrabber m_grabber;
    ChunkParser m_chunkParser;

    mutable std::mutex m_mutex;
    std::optional<Velto::AccessModeSet> m_openMode;
    RemovalCallbacks m_removalCallbacks;
};

}  // namespace veltoimpl
