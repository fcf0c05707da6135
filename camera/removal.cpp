// Losing the camera: acquisition ends, the callbacks get the unplugged picture, the configuration
// callbacks are told, and the device is dropped.
#include <memory>
#include <new>

#include "camera/camera.h"
#include "camera/unpluggedimage.h"
#include "common/comerror.h"
#include "common/log.h"

void CQuorinCamera::OnDeviceRemoved(Velto::IVeltoDevice* device) {
    std::lock_guard guard(m_cameraLock);
    if (device != m_device.get() || !m_device)
        return;
    // Runs on the SDK's thread: nothing may escape into it. The device is gone whatever a step gives.
    ComBoundary([&] {
        ReleaseAcquisition();
        DeliverUnpluggedFrame();
        ReleaseCamera(true);
    });
    if (m_eventCallback)
        m_eventCallback->OnDeviceLost();
}

void CQuorinCamera::DeliverUnpluggedFrame() {
    // The picture is the frame's own: it lives as long as a callback keeps the frame.
    struct UnpluggedFrame : CameraFrame {
        PageBlock pixels;  // a frame block, like the camera's own (grabbuffer.h)
    };
    const uint32_t width = uint32_t(m_width);
    const int32_t height = int32_t(m_height);
    const size_t size = size_t(width) * size_t(height > 0 ? height : 0) * 4;
    std::shared_ptr<UnpluggedFrame> picture;
    if (FAILED(OutOfMemoryAsResult([&] { picture = std::make_shared<UnpluggedFrame>(); })))
        return;  // the device is still dropped
    picture->pixels = AllocatePageBlock(size ? size : 1);
    if (!picture->pixels)
        return;
    if (width > 0 && height > 0 && !CreateUnpluggedImage(picture->pixels.get(), width, height))
        return;
    picture->data = picture->pixels.get();
    picture->width = width;
    picture->height = height;
    picture->stride = int32_t(width * 4);
    picture->formatIndex = FormatIndex::kRgb32;  // 32-bit BGR0
    picture->capturedAt = HostTimeNow();
    const SharedFrame frame = std::move(picture);
    // The next callback still gets the picture.
    for (ISampleOutputCallback* callback : m_sampleCallbacks)
        ComBoundary([&] { callback->OutputSample(frame); });
}

HRESULT CQuorinCamera::DropDevice() {
    // The room first: a device taken out of its owner is never lost to a failed append.
    if (FAILED(OutOfMemoryAsResult([&] { m_droppedDevices.reserve(m_droppedDevices.size() + 1); }))) {
        m_removalCallback.release();
        (void)ExchangeDevice({}).release();
        return E_OUTOFMEMORY;
    }
    m_droppedDevices.push_back({ExchangeDevice({}), std::move(m_removalCallback)});
    return S_OK;
}
