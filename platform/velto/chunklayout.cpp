#include "platform/velto/chunklayout.h"

#include <cstring>

#include "platform/genicam/gcbase.h"

namespace veltoimpl {

namespace {

struct Trailer {
    uint32_t id;
    uint32_t length;
};

uint8_t* PutTrailer(uint8_t* at, uint32_t id, uint32_t length) {
    const Trailer trailer{id, length};
    std::memcpy(at, &trailer, sizeof trailer);
    return at + sizeof trailer;
}

uint8_t* PutValue(uint8_t* at, uint64_t value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

bool IsOurs(uint32_t id) {
    return id == kImageChunkId || id == kFrameCounterChunkId || id == kTimestampChunkId;
}

}  // namespace

void WriteChunks(uint8_t* payload, size_t imageBytes, const ChunkValues& values) {
    uint8_t* at = PutTrailer(payload + imageBytes, kImageChunkId, uint32_t(imageBytes));
    at = PutTrailer(PutValue(at, values.frameCounter), kFrameCounterChunkId, 8);
    PutTrailer(PutValue(at, values.timestamp), kTimestampChunkId, 8);
}

std::optional<ChunkValues> ReadChunks(const uint8_t* payload, size_t payloadSize) {
    Trailer last{};
    if (!payload || payloadSize < sizeof last)
        return std::nullopt;
    std::memcpy(&last, payload + payloadSize - sizeof last, sizeof last);
    if (!IsOurs(last.id))
        return std::nullopt;

    ChunkValues values;
    bool counterSeen = false, timestampSeen = false;
    size_t end = payloadSize;
    while (end > 0) {
        Trailer trailer{};
        if (end < sizeof trailer)
            GENICAM_THROW(RuntimeException, "Malformed chunk data: a trailer is cut off");
        std::memcpy(&trailer, payload + end - sizeof trailer, sizeof trailer);
        end -= sizeof trailer;
        if (!IsOurs(trailer.id) || trailer.length > end)
            GENICAM_THROW(RuntimeException, "Malformed chunk data: chunk 0x%08X of %u bytes", trailer.id,
                          trailer.length);
        end -= trailer.length;
        if (trailer.id == kImageChunkId)
            continue;
        if (trailer.length != sizeof(uint64_t))
            GENICAM_THROW(RuntimeException, "Malformed chunk data: chunk 0x%08X of %u bytes", trailer.id,
                          trailer.length);
        uint64_t value;
        std::memcpy(&value, payload + end, sizeof value);
        (trailer.id == kFrameCounterChunkId ? values.frameCounter : values.timestamp) = value;
        (trailer.id == kFrameCounterChunkId ? counterSeen : timestampSeen) = true;
    }
    if (!counterSeen || !timestampSeen)
        GENICAM_THROW(RuntimeException, "Malformed chunk data: frame counter or timestamp missing");
    return values;
}

}  // namespace veltoimpl
