#include "platform/velto/chunkparser.h"

#include "platform/velto/chunklayout.h"
#include "platform/velto/device.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

void ChunkParser::AttachBuffer(const void* buffer, size_t payloadSize, const void*) {
    checkFault("IChunkParser::AttachBuffer", m_device.scope());
    m_device.camera().features().showChunks(readChunks(static_cast<const uint8_t*>(buffer), payloadSize));
}

void ChunkParser::DetachBuffer() {
    m_device.camera().features().showChunks(std::nullopt);
}

}  // namespace veltoimpl
