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
}

void GrabBufferLending::Open() {
    m_queueing.clear();  // left by a thread that ended on a failed queueing
    std::lock_guard guard(m_lock);
    m_open = true;
}

SharedFrame GrabBufferLending::Lend(Velto::StreamBufferHandle handle, const CameraFrame& frame) {
    {
        std::lock_guard guard(m_lock);
        ++m_lent;
    }
    std::unique_ptr<CameraFrame> record(new (std::nothrow) CameraFrame(frame));
    if (!record) {
        GiveBack(handle);
        throw std::bad_alloc();
    }
    // Should the shared state not be made, the deleter still runs and gives the buffer back.
    return SharedFrame(record.release(), [this, handle](const CameraFrame* lent) {
        delete lent;
        GiveBack(handle);
    });
}

void GrabBufferLending::GiveBack(Velto::StreamBufferHandle handle) noexcept {
    bool lastAwaited = false;
    {
        std::lock_guard guard(m_lock);
        if (m_open)
            m_returned.push_back(handle);  // within the room reserved: never allocates
        --m_lent;
        lastAwaited = !m_open && m_lent == 0;
    }
    if (lastAwaited)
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
