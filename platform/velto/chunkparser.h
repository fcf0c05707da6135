// The chunk parser of a device object: reads a payload's chunk data into the camera's chunk
// features.
#pragma once

#include "platform/velto/velto.h"

namespace veltoimpl {

class Device;

class ChunkParser final : public Velto::IChunkParser {
public:
    explicit ChunkParser(Device& device) : m_device(device) {}

    void AttachBuffer(const void* buffer, size_t payloadSize, const void* context) override;
    void DetachBuffer() override;

private:
    Device& m_device;
};

}  // namespace veltoimpl
