// The device's register space as the node map reaches it: single aligned words as READREG and
// WRITEREG, everything else as memory reads and writes. Once the device is lost every access
// throws RuntimeException "The device has been removed".
#pragma once

#include <atomic>

#include "platform/genicam/xmlnodemap.h"
#include "platform/velto/gvcp.h"

namespace veltoimpl {

class GigePort final : public GenApi::IPort {
public:
    GigePort(GvcpClient& client, const std::atomic<bool>& removed) : m_client(client), m_removed(removed) {}

    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;

private:
    void Check(int64_t address, int64_t length) const;

    GvcpClient& m_client;
    const std::atomic<bool>& m_removed;
};

}  // namespace veltoimpl
