// The lending of grab buffers to the sample callbacks (see grabbuffer.h).
#include <chrono>
#include <memory>
#include <mutex>
#include <new>

#include "camera/grabbuffer.h"
#include "common/log.h"

GrabBufferLending::GrabBufferLending() {
    m_returned.reserve(kGrabBufferCount);
    m_queueing.reserve(kGrabBufferCount);
    for (int slot = 0; slot < kGrabBufferCount; ++slot)
        m_freeSlots[size_t(slot)] = slot;
}

void GrabBufferLending::Open() {
    m_queueing.clear();  // left by a thread that ended on a failed queueing
    std::lock_guard guard(m_lock);
    m_open = true;
}

SharedFrame GrabBufferLending::Lend(Velto::StreamBufferHandle handle, const CameraFrame& frame) {
    int slot;
    {
        std::lock_guard guard(m_lock);
        // Never empty while the camera has no more buffers than slots; if it were, the buffer
        // goes back as for a frame that could not be made.
        if (m_freeSlotCount == 0) {
            if (m_open)
                m_returned.push_back(handle);
            throw std::bad_alloc();
        }
        slot = m_freeSlots[size_t(--m_freeSlotCount)];
        ++m_lent;
    }
    // Nothing here throws once the slot is taken: the shared state is the slot's, the frame a copy.
    return std::allocate_shared<const CameraFrame>(SlotAllocator<CameraFrame>(*this, slot, handle), frame);
}

void GrabBufferLending::GiveBack(int slot, Velto::StreamBufferHandle handle) noexcept {
    std::lock_guard guard(m_lock);
    if (m_open)
        m_returned.push_back(handle);  // within the room reserved: never allocates
    m_freeSlots[size_t(m_freeSlotCount++)] = slot;
    --m_lent;
    // Under the lock: Close may return on a wake-up of its own as soon as the count is 0, and the
    // lending may be gone then.
    if (!m_open && m_lent == 0)
        m_allBack.notify_all();
}

void GrabBufferLending::QueueReturned(Velto::IStreamGrabber& grabber) {
    {
        std::lock_guard guard(m_lock);
        m_queueing.swap(m_returned);
    }
    for (Velto::StreamBufferHandle handle : m_queueing)
        grabber.QueueBuffer(handle, nullptr);
    m_queueing.clear();
}

void GrabBufferLending::Close() {
    constexpr std::chrono::milliseconds kReportAfter{10000};
    std::unique_lock lock(m_lock);
    m_open = false;
    m_returned.clear();
    while (m_lent > 0) {
        if (m_allBack.wait_for(lock, kReportAfter) == std::cv_status::timeout && m_lent > 0) {
            // A holder reading for this long is stuck, yet its block must not be freed under it.
            LogAcquisition(LogLevel::Error, "%d grab buffers still lent after %u ms; waiting for them", m_lent,
                           unsigned(kReportAfter.count()));
        }
    }
}
