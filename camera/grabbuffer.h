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
//
// A lent frame and its shared state live in one of the lending's own slots, one per buffer, so
// that lending allocates nothing per frame. A buffer comes back when its slot does: the shared
// state's last act is to give its memory back, and no holder touches the slot after that.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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
    template <class T>
    class SlotAllocator;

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
    // Room for a frame with its shared state, as the standard library lays them out. Aligned as
    // that state needs (its 64-bit fields) and no more: the 32-bit heap aligns its blocks to 8
    // bytes, and a camera object over-aligned for it broke that heap.
    static constexpr size_t kSlotBytes = 128;
    static constexpr size_t kSlotAlignment = 8;
    struct alignas(kSlotAlignment) Slot {
        std::byte bytes[kSlotBytes];
    };

    void GiveBack(int slot, Velto::StreamBufferHandle handle) noexcept;

    // A leaf, taken once per frame lent and once per frame let go: the slim lock, which waits in the
    // process.
    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_allBack;
    bool m_open = false;
    int m_lent = 0;
    std::vector<Velto::StreamBufferHandle> m_returned;  // with room for every buffer
    std::vector<Velto::StreamBufferHandle> m_queueing;  // the acquisition thread's, likewise
    std::array<Slot, kGrabBufferCount> m_slots;
    std::array<int, kGrabBufferCount> m_freeSlots;  // the first m_freeSlotCount are free
    int m_freeSlotCount = kGrabBufferCount;
};

// Hands out the one slot it was made for; taking it back returns the slot and its buffer.
template <class T>
class GrabBufferLending::SlotAllocator {
public:
    using value_type = T;

    SlotAllocator(GrabBufferLending& lending, int slot, Velto::StreamBufferHandle handle)
        : m_lending(&lending), m_slot(slot), m_handle(handle) {}
    template <class U>
    SlotAllocator(const SlotAllocator<U>& other)
        : m_lending(other.m_lending), m_slot(other.m_slot), m_handle(other.m_handle) {}

    T* allocate(size_t count) {
        static_assert(sizeof(T) <= kSlotBytes && alignof(T) <= alignof(Slot), "a lent frame fits its slot");
        if (count != 1)
            throw std::bad_alloc();
        return reinterpret_cast<T*>(m_lending->m_slots[size_t(m_slot)].bytes);
    }
    void deallocate(T*, size_t) noexcept { m_lending->GiveBack(m_slot, m_handle); }

    template <class U>
    bool operator==(const SlotAllocator<U>& other) const {
        return m_slot == other.m_slot && m_lending == other.m_lending;
    }

private:
    template <class U>
    friend class SlotAllocator;

    GrabBufferLending* m_lending;
    int m_slot;
    Velto::StreamBufferHandle m_handle;
};
