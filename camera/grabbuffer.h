// One block the camera writes frames into, registered with the stream grabber.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/velto/velto.h"

inline constexpr int GrabBufferCount = 10;

struct GrabBuffer {
    std::unique_ptr<uint8_t[]> data;  // PayloadSize bytes
    // Every record in the camera's list is registered.
    Velto::StreamBufferHandle handle = nullptr;
};
