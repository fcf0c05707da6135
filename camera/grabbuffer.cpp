// The lending of grab buffers to the sample callbacks (see grabbuffer.h).
#include <memory>
#include <new>

#include "camera/grabbuffer.h"
#include "common/log.h"

GrabBufferLending::GrabBufferLending()
{
    m_returned.reserve(GrabBufferCount);
    m_queueing.reserve(GrabBufferCount);
}

void GrabBufferLending::Open()
{
    m_queueing.clear();  // left by a thread that ended on a failed queueing
    AcquireSRWLockExclusive(&m_lock);
    m_open = true;
    ReleaseSRWLockExclusive(&m_lock);
}

SharedFrame GrabBufferLending::Lend(Velto::StreamBufferHandle handle, const CameraFrame& frame)
{
    AcquireSRWLockExclusive(&m_lock);
    ++m_lent;
    ReleaseSRWLockExclusive(&m_lock);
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

void GrabBufferLending::GiveBack(Velto::StreamBufferHandle handle) noexcept
{
    AcquireSRWLockExclusive(&m_lock);
    if (m_open)
        m_returned.push_back(handle);  // within the room reserved: never allocates
    --m_lent;
    const bool lastAwaited = !m_open && m_lent == 0;
    ReleaseSRWLockExclusive(&m_lock);
    if (lastAwaited)
        WakeAllConditionVariable(&m_allBack);
}

void GrabBufferLending::QueueReturned(Velto::IStreamGrabber& grabber)
{
    AcquireSRWLockExclusive(&m_lock);
    m_queueing.swap(m_returned);
    ReleaseSRWLockExclusive(&m_lock);
    for (Velto::StreamBufferHandle handle : m_queueing)
        grabber.QueueBuffer(handle, nullptr);
    m_queueing.clear();
}

void GrabBufferLending::Close()
{
    constexpr DWORD ReportAfterMs = 10000;
    AcquireSRWLockExclusive(&m_lock);
    m_open = false;
    m_returned.clear();
    while (m_lent > 0) {
        if (!SleepConditionVariableSRW(&m_allBack, &m_lock, ReportAfterMs, 0)) {
            // A holder reading for this long is stuck, yet its block must not be freed under it.
            LogAcquisition(LogLevel::Error, "%d grab buffers still lent after %u ms; waiting for them", m_lent,
                           unsigned(ReportAfterMs));
        }
    }
    ReleaseSRWLockExclusive(&m_lock);
}
