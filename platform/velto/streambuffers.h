// What both stream grabbers keep of a registered buffer, and the pieces of its life they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

struct StreamBuffer {
    enum State { Idle, Queued, Filling, Done };
    uint8_t* data;
    size_t size;
    State state = Idle;
    const void* context = nullptr;
};

// The grabber's MaxBufferSize (set when it opens) and MaxNumBuffer.
inline void AddBufferFeatures(genapiimpl::CNodeMapBuilder& features) {
    features.AddInteger(
        {.name = "MaxBufferSize",
         .text = {.displayName = {}, .description = "Largest buffer that can be registered, in bytes.", .toolTip = {}},
         .value = 0,
         .min = 0});
    features.AddInteger(
        {.name = "MaxNumBuffer",
         .text = {.displayName = {}, .description = "Most buffers that can be registered.", .toolTip = {}},
         .value = 16,
         .min = 1,
         .max = 1024});
}

// Hands every queued buffer over as a Canceled result, in queue order.
inline void CancelQueuedBuffers(std::deque<StreamBuffer*>& queue, std::deque<Velto::GrabResult::Fields>& results) {
    for (StreamBuffer* buffer : queue) {
        Velto::GrabResult::Fields result;
        result.handle = buffer;
        result.buffer = buffer->data;
        result.context = buffer->context;
        result.status = Velto::Canceled;
        buffer->state = StreamBuffer::Done;
        results.push_back(result);
    }
    queue.clear();
}

}  // namespace veltoimpl
