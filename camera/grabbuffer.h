// The blocks the camera writes frames into, and their lending to the sample callbacks.
//
// A grab buffer is, at any moment, in exactly one of these hands:
//   queued   the stream grabber's, until its result is retrieved;
//   lent     the frame's holders' (the callbacks that kept the frame, and the acquisition thread
//            while it hands the frame over), from Lend until the last holder lets go;
//   home     the acquisition thread's, for a result it does not hand over (it queues it again).
// A lent buffer whose last holder lets go is queued again at once, on the holder's thread; once
// the lending is closed for a release it is only counted back in, and Close returns when every lent
// buffer is back, so that no block is freed or deregistered while someone still reads it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "camera/cameraframe.h"
#include "platform/velto/velto.h"

inline constexpr int GrabBufferCount = 10;

struct GrabBuffer {
    std::unique_ptr<uint8_t[]> data;  // PayloadSize bytes
    // Every record in the camera's list is registered.
    Velto::StreamBufferHandle handle = nullptr;
};

class GrabBufferLending {
public:
    GrabBufferLending() = default;
    GrabBufferLending(const GrabBufferLending&) = delete;
    GrabBufferLending& operator=(const GrabBufferLending&) = delete;

    // Buffers given back from now on are queued on grabber again; device names the camera in the log.
    void Open(Velto::IStreamGrabber* grabber, void* device);
    // The frame of a filled buffer. When the last holder lets go, the buffer is queued again.
    // std::bad_alloc when the frame cannot be made; the buffer is then queued again at once.
    SharedFrame Lend(Velto::StreamBufferHandle handle, const CameraFrame& frame);
    // No more queueing; returns once every lent buffer is back.
    void Close();

private:
    void GiveBack(Velto::StreamBufferHandle handle) noexcept;

    SRWLOCK m_lock = SRWLOCK_INIT;  // a leaf: nothing else is taken under it but the grabber's own
    CONDITION_VARIABLE m_allBack = CONDITION_VARIABLE_INIT;
    Velto::IStreamGrabber* m_grabber = nullptr;  // null while closed
    void* m_device = nullptr;
    int m_lent = 0;
};
