// Passes what the camera layer reports without a caller to the graph the filter is in, so that
// the host's event loop learns why frames stopped.
#pragma once

#include "camera/cameraevents.h"
#include "platform/dshow/basefilter.h"

class CGraphEventReporter : public ICameraEventCallback {
public:
    explicit CGraphEventReporter(CBaseFilter& filter) : m_filter(filter) {}

    // EC_ERRORABORT with the error.
    void OnAcquisitionFailed(HRESULT error) override;
    // EC_STREAM_ERROR_STILLPLAYING with the error: the stream goes on.
    void OnFramesFailing(HRESULT error) override;
    // EC_DEVICE_LOST naming the filter, with 0: the device is gone.
    void OnDeviceLost() override;

private:
    CBaseFilter& m_filter;
};
