// The grab buffers and the hand-off of filled frames to the sample callbacks.
#include <memory>
#include <new>

#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"

namespace {

[[noreturn]] void ThrowNoImageMemory(unsigned int line)
{
    throw GenICam::BadAllocException("Not enough memory to allocate image buffer", "camera/grabbuffer.cpp", line);
}

}  // namespace

void CQuorinCamera::AddSampleCallback(ISampleOutputCallback* callback)
{
    if (!callback)
        return;
    RaisingOutOfMemory([&] {
        std::lock_guard guard(m_cameraLock);
        m_sampleCallbacks.push_back(callback);
    });
}

void CQuorinCamera::CreateGrabBuffers()
{
    try {
        m_grabBuffers.reserve(GrabBufferCount);
    } catch (const std::bad_alloc&) {
        ThrowNoImageMemory(__LINE__);
    }
    const size_t size = size_t(m_payloadSize);
    for (int i = 0; i < GrabBufferCount; ++i) {
        GrabBuffer buffer;
        buffer.data.reset(new (std::nothrow) uint8_t[size]);
        if (!buffer.data)
            ThrowNoImageMemory(__LINE__);
        buffer.handle = m_streamGrabber->RegisterBuffer(buffer.data.get(), size);
        // Listed as soon as it is registered, so that a failure from here on deregisters it.
        m_grabBuffers.push_back(std::move(buffer));
        m_streamGrabber->QueueBuffer(m_grabBuffers.back().handle, nullptr);
    }
}

void CQuorinCamera::DeregisterGrabBuffers()
{
    // Every buffer is tried: one that fails does not keep the others registered.
    for (const GrabBuffer& buffer : m_grabBuffers) {
        GuardedStep(
            AcquisitionLogCategory(), [&] { m_streamGrabber->DeregisterBuffer(buffer.handle); },
            "Failed to deregister buffer on %p: %hs", static_cast<void*>(m_device));
    }
}

namespace {

// The camera's packed BGR formats travel in the RGB rows (RGB32, RGB24), which a positive
// height describes as bottom-up; the camera's lines come top-down, so they go with a negative one.
int32_t HandOverHeight(uint32_t formatIndex, int32_t height)
{
    constexpr uint32_t Rgb32 = 12;
    constexpr uint32_t Rgb24 = 14;
    return formatIndex == Rgb32 || formatIndex == Rgb24 ? -height : height;
}

}  // namespace

void CQuorinCamera::DeliverFrame(const Velto::GrabResult& result, uint32_t formatIndex)
{
    if (m_chunkParser && m_chunkModeActive) {
        try {
            m_chunkParser->AttachBuffer(result.Buffer(), result.GetPayloadSize(), nullptr);
        } catch (...) {
            m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
            throw;
        }
    }

    // Size and pixel format are those of the preparation; only the packing comes with the result.
    const uint32_t width = uint32_t(m_width);
    const int32_t height = int32_t(m_height);
    uint32_t stride = 0;
    bool deliverable = true;
    try {
        stride = ((width + result.GetPaddingX()) * Velto::BitPerPixel(result.GetPixelType())) >> 3;
    } catch (const GenICam::GenericException&) {
        // A pixel type of unknown size cannot be handed to any callback.
        deliverable = false;
    }
    // The callbacks read stride x height bytes: never more than the block holds.
    const uint64_t frameBytes = uint64_t(stride) * uint64_t(m_height);
    if (deliverable && frameBytes > uint64_t(m_payloadSize)) {
        LogAcquisition(LogLevel::Error,
                       "Frame on %p needs %I64u bytes (stride %u, height %d), more than its buffer of %I64d; not delivered",
                       static_cast<void*>(m_device), frameBytes, stride, height, m_payloadSize);
        deliverable = false;
    }
    if (!deliverable) {
        m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
        return;
    }

    SharedFrame frame;
    try {
        frame = m_lending.Lend(result.Handle(), {static_cast<const uint8_t*>(result.Buffer()), width,
                                                 HandOverHeight(formatIndex, height), int32_t(stride), formatIndex});
    } catch (const std::bad_alloc&) {
        return;  // the buffer is queued again
    }
    for (size_t i = 0; i < m_sampleCallbacks.size(); ++i) {
        try {
            m_sampleCallbacks[i]->OutputSample(frame);
        } catch (...) {
            // A failing callback keeps neither the others nor the next frames from being delivered.
        }
    }
    // This thread's hold ends here: a frame no callback kept goes back into the queue now.
}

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
