// IQuorinGenICamConfigControl: a configuration client learns the open camera's device and registers
// a callback that hears DeviceValid and DeviceInvalid (told by the camera object).
//
// These calls take only the callback store's own lock, not the camera-access lock: a callback runs
// on the thread that loses the camera with the camera lock held, and the unplug thread must not
// wait for a host thread that holds the camera-access lock and waits for the camera lock.
#include "filter/sourcefilter.h"

#include "common/comerror.h"

STDMETHODIMP CQuorinGenICamSourceFilter::GetActiveDevice(INT_PTR* device) {
    if (!device)
        return E_POINTER;
    return ComBoundary([&] {
        Velto::IVeltoDevice* active = nullptr;
        const HRESULT hr = m_camera.GetActiveDevice(&active);
        *device = reinterpret_cast<INT_PTR>(active);
        return hr;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::SetConfigCallback(IUnknown* client, LONG* cookie) {
    if (!client || !cookie)
        return E_POINTER;
    return ComBoundary([&] {
        int32_t registered = 0;
        const HRESULT hr = m_camera.AddConfigCallback(client, &registered);
        if (hr == S_OK)
            *cookie = registered;
        return hr;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::RemoveCallback(LONG cookie) {
    return ComBoundary([&] { return m_camera.RemoveConfigCallback(cookie); });
}

STDMETHODIMP CQuorinGenICamSourceFilter::IsConfigCallbackSet(LONG cookie, VARIANT_BOOL* isSet) {
    if (!isSet)
        return E_POINTER;
    return ComBoundary([&] {
        *isSet = m_camera.IsConfigCallbackSet(cookie) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
