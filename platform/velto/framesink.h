// What a camera's acquisition engine fills: the prepared stream grabber of the device that streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/velto/velto.h"

namespace veltoimpl {

class FrameSink {
public:
    struct Slot {
        Velto::StreamBufferHandle handle = nullptr;
        uint8_t* data = nullptr;
        size_t size = 0;
        const void* context = nullptr;
    };

    virtual bool HasQueuedBuffer() = 0;
    // Takes the oldest queued buffer for filling; false when none is queued.
    virtual bool TakeQueuedBuffer(Slot& slot) = 0;
    // Hands the buffer taken last back as a result.
    virtual void Deliver(const Velto::GrabResult::Fields& result) = 0;

protected:
    ~FrameSink() = default;
};

}  // namespace veltoimpl
