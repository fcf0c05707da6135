// The blocks the camera writes frames into, and their lending to the sample callbacks.
//
// A grab buffer is, at any moment, in exactly one of these hands:
//   queued    the stream grabber's, until its result is retrieved;
//   lent      the frame's holders' (the callbacks that kept the frame, and the acquisition thread
//             while it hands the frame over), from Lend until the last holder lets go;
//   returned  the lending's, from then until the acquisition thread queues it again (at its next
//             wake-up: the stream grabber is used by that thread alone);
//   home      the acquisition thread's, for a result it does not hand over (it queues it again).
// Once the lending is closed for a release, buffers let go are only counted back in, and Close
// returns when every lent buffer is back, so that no block is freed or deregistered while someone
// still reads it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "camera/cameraframe.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/velto.h"

inline constexpr int kGrabBufferCount = 10;

// A frame block in pages of its own, given back to the system when freed: blocks of frame size
// taken from and returned to the heap at every preparation fragment it, so that a process that
// prepares again and again (a camera unplugged and taken again while other graphs run) grows.
struct PageBlockRelease {
    void operator()(uint8_t* block) const noexcept { VirtualFree(block, 0, MEM_RELEASE); }
};
using PageBlock = std::unique_ptr<uint8_t, PageBlockRelease>;
// Null when the system has no memory for it.
inline PageBlock AllocatePageBlock(size_t size) {
    return PageBlock(static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
}

struct GrabBuffer {
    PageBlock data;  // PayloadSize bytes
    // Every record in the camera's list is registered.
    Velto::StreamBufferHandle handle = nullptr;
};

class GrabBufferLending {
public:
    // std::bad_alloc without memory for the lists of returned buffers.
    GrabBufferLending();
    GrabBufferLending(const GrabBufferLending&) = delete;
    GrabBufferLending& operator=(const GrabBufferLending&) = delete;

    // From now on buffers let go are kept for QueueReturned.
    void Open();
    // The frame of a filled buffer; when its last holder lets go, the buffer is returned.
    // std::bad_alloc when the frame cannot be made; the buffer is then returned at once.
    SharedFrame Lend(Velto::StreamBufferHandle handle, const CameraFrame& frame);
    // Queues the returned buffers on the grabber again (the acquisition thread, at every wake-up).
    void QueueReturned(Velto::IStreamGrabber& grabber);
    // Returns once every lent buffer is back; buffers returned but not queued are forgotten (they
    // are neither queued nor lent any more).
    void Close();

private:
    void GiveBack(Velto::StreamBufferHandle handle) noexcept;

    // A leaf, taken once per frame lent and once per frame let go: the slim lock, which waits in the
    // process.
    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_allBack;
    bool m_open = false;
    int m_lent = 0;
    std::vector<Velto::StreamBufferHandle> m_returned;  // with room for every buffer
    std::vector<Velto::StreamBufferHandle> m_queueing;  // the acquisition thread's, likewise
};
