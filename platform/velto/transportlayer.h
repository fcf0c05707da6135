// A transport-layer object a client created: it enumerates the cameras plugged into its layer of
// the emulation and owns the device objects it made.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/velto/device.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

class Emulation;

class TransportLayer final : public Velto::ITransportLayer {
public:
    TransportLayer(Emulation& emulation, std::string name, const Velto::CTlInfo& info);
    ~TransportLayer() override;

    const Velto::CTlInfo& GetTlInfo() const override { return m_info; }
    int EnumerateDevices(Velto::DeviceInfoList& list, bool addToList) override;
    Velto::IVeltoDevice* CreateDevice(const Velto::CDeviceInfo& info) override;
    void DestroyDevice(Velto::IVeltoDevice* device) override;

private:
    Emulation& m_emulation;
    const std::string m_name;
    const Velto::CTlInfo m_info;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;
};

}  // namespace veltoimpl
