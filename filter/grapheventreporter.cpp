#include "filter/grapheventreporter.h"

#include <evcode.h>

void CGraphEventReporter::OnAcquisitionFailed(HRESULT error) {
    m_filter.NotifyEvent(EC_ERRORABORT, error, 0);
}

void CGraphEventReporter::OnFramesFailing(HRESULT error) {
    m_filter.NotifyEvent(EC_STREAM_ERROR_STILLPLAYING, error, 0);
}

void CGraphEventReporter::OnDeviceLost() {
    // Event parameters carry no reference: the graph holds the filter.
    m_filter.NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(m_filter.GetOwner()), 0);
}
