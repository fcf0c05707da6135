// The chunk data a camera in chunk mode puts into each payload, and how it is read back.
//
// The payload is a row of chunks, each its data followed by an 8-byte trailer (little-endian
// uint32 chunk id, uint32 data length), so that a reader walks it from the end:
//   [image][id 0x51430001, image bytes][frame counter, uint64][id 0x51430002, 8]
//   [timestamp (ns), uint64][id 0x51430003, 8]
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace veltoimpl {

inline constexpr uint32_t kImageChunkId = 0x51430001;
inline constexpr uint32_t kFrameCounterChunkId = 0x51430002;
inline constexpr uint32_t kTimestampChunkId = 0x51430003;

// Bytes that chunk mode adds after the image.
inline constexpr size_t kChunkDataBytes = 8 + (8 + 8) * 2;

struct ChunkValues {
    uint64_t frameCounter = 0;
    uint64_t timestamp = 0;
};

// Writes the trailers and chunks after an image of imageBytes at payload.
void WriteChunks(uint8_t* payload, size_t imageBytes, const ChunkValues& values);

// nullopt when the payload carries no chunk data (its last trailer names no chunk of ours);
// RuntimeException when it does but the chunks do not add up.
std::optional<ChunkValues> ReadChunks(const uint8_t* payload, size_t payloadSize);

}  // namespace veltoimpl
