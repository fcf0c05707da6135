#include "platform/velto/chunkparser.h"

#include "platform/velto/chunklayout.h"
#include "platform/velto/device.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

void ChunkParser::AttachBuffer(const void* buffer, size_t payloadSize, const void*) {
    CheckFault("IChunkParser::AttachBuffer", m_device.Scope());
    m_device.Camera().Features().ShowChunks(ReadChunks(static_cast<const uint8_t*>(buffer), payloadSize));
}

void ChunkParser::DetachBuffer() {
    m_device.Camera().Features().ShowChunks(std::nullopt);
}

}  // namespace veltoimpl
