// CDeviceControl: what the exposure and gain control objects share. Each is a COM object of its own
// that learns the open device through the filter's configuration channel and reaches the camera
// only through that device's node map; it keeps no camera value of its own.
//
// The filter keeps one reference and detaches the object when it goes; a host may hold the object
// longer, and its calls then find no device. The object is freed with its last reference.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "common/comerror.h"
#include "common/criticalsection.h"
#include "platform/dshow/unknown.h"
#include "platform/genicam/genapi.h"
#include "platform/velto/velto.h"
#include "quorin.h"

class CDeviceControl : public CUnknown, public IQuorinGenICamConfigCallback {
public:
    // Registers with the channel and takes the device that is active now. A refused registration
    // leaves the object without a device.
    void Attach(IQuorinGenICamConfigControl* channel);
    // Removes the registration; every later call finds no device.
    void Detach(IQuorinGenICamConfigControl* channel);

    // IQuorinGenICamConfigCallback
    STDMETHODIMP DeviceValid(INT_PTR device) override;
    STDMETHODIMP DeviceInvalid() override;

protected:
    explicit CDeviceControl(const wchar_t* objectName);

    // Answers IQuorinGenICamConfigCallback and IUnknown.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Runs step(node map) with the device held for the whole step: E_FAIL without a device or when
    // a GenICam exception ends the step (logged), else what the step gives.
    template <class Step>
    HRESULT WithNodeMap(Step step);
    // Sees that the enumeration can be read and selects the entry: S_OK or E_FAIL.
    HRESULT SelectEnumEntry(const char* feature, const char* entry);

private:
    void SetDevice(Velto::IVeltoDevice* device);

    CriticalSection m_lock;
    Velto::IVeltoDevice* m_device = nullptr;
    // Counts DeviceValid and DeviceInvalid, so that Attach does not overwrite a newer announcement
    // with the device it asked for.
    uint64_t m_announcements = 0;
    int32_t m_cookie = -1;
};

template <class Step>
HRESULT CDeviceControl::WithNodeMap(Step step) {
    std::lock_guard guard(m_lock);
    if (!m_device)
        return E_FAIL;
    return SdkStep(
        CameraLogCategory(),
        [&] {
            GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
            return nodeMap ? step(nodeMap) : E_FAIL;
        },
        "Failed to reach the node map of %p: %hs", static_cast<void*>(m_device));
}
