// IQuorinGenICamSource: hosts list the reachable cameras and switch the filter to another one.
// Argument errors come before any lock; every camera call runs under the camera-access lock.
#include "filter/sourcefilter.h"

#include <mutex>

#include "common/comerror.h"

// Forwards camera listing and selection to the shared camera object, one call at a time. Each
// method rejects what it can without the lock, then enters ComBoundary and holds
// m_cameraAccessLock until the lambda ends, even if the camera call throws. Except for the count,
// which is stored here with S_OK, the camera's own HRESULT is what the lambda returns.
STDMETHODIMP CQuorinGenICamSourceFilter::GetCameraCount(LONG* count) {
    if (!count)
        return E_POINTER;
    return ComBoundary([&] {
        const std::lock_guard lock(m_cameraAccessLock);
        *count = m_camera.GetCameraCount();
        return S_OK;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetCameraID(LONG index, BSTR* identifier) {
    if (!identifier)
        return E_POINTER;
    return ComBoundary([&] {
        const std::lock_guard lock(m_cameraAccessLock);
        return m_camera.GetCameraID(index, identifier);
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetCameraFriendlyName(LONG index, BSTR* name) {
    if (!name)
        return E_POINTER;
    return ComBoundary([&] {
        const std::lock_guard lock(m_cameraAccessLock);
        return m_camera.GetCameraFriendlyName(index, name);
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetSelectedCamera(BSTR* identifier) {
    if (!identifier)
        return E_POINTER;
    return ComBoundary([&] {
        const std::lock_guard lock(m_cameraAccessLock);
        return m_camera.GetSelectedCameraID(identifier);
    });
}

// Switching is refused with E_UNEXPECTED while any pin is connected, so a host must disconnect
// first. The identifier is not checked here, and a null one reaches the camera object.
STDMETHODIMP CQuorinGenICamSourceFilter::SelectCamera(BSTR identifier) {
    if (IsAnyPinConnected())
        return E_UNEXPECTED;
    return ComBoundary([&] {
        const std::lock_guard lock(m_cameraAccessLock);
        return m_camera.SelectCameraByID(identifier);
    });
}
