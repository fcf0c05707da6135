// The grab buffers and the hand-off of filled frames to the sample callbacks.
#include <new>

#include "camera/camera.h"
#include "camera/comerror.h"
#include "camera/log.h"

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
    if (m_chunkParser && m_chunkModeActive)
        m_chunkParser->AttachBuffer(result.Buffer(), result.GetPayloadSize(), nullptr);

    // Size and pixel format are those of the preparation; only the packing comes with the result.
    const uint32_t width = uint32_t(m_width);
    const int32_t height = int32_t(m_height);
    uint32_t stride = 0;
    try {
        stride = ((width + result.GetPaddingX()) * Velto::BitPerPixel(result.GetPixelType())) >> 3;
    } catch (const GenICam::GenericException&) {
        // A pixel type of unknown size cannot be handed to any callback.
        return;
    }
    // The callbacks read stride x height bytes: never more than the block holds.
    const uint64_t frameBytes = uint64_t(stride) * uint64_t(m_height);
    if (frameBytes > uint64_t(m_payloadSize)) {
        LogAcquisition(LogLevel::Error,
                       "Frame on %p needs %I64u bytes (stride %u, height %d), more than its buffer of %I64d; not delivered",
                       static_cast<void*>(m_device), frameBytes, stride, height, m_payloadSize);
        return;
    }
    for (size_t i = 0; i < m_sampleCallbacks.size(); ++i) {
        try {
            m_sampleCallbacks[i]->OutputSample(static_cast<const uint8_t*>(result.Buffer()), width,
                                               HandOverHeight(formatIndex, height), int32_t(stride), formatIndex);
        } catch (...) {
            // A failing callback keeps neither the others nor the next frames from being delivered.
        }
    }
}
