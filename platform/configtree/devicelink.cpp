#include "platform/configtree/devicelink.h"

#include "platform/velto/velto.h"

namespace {

// The device's feature map and its stream grabber's; null where it cannot give one (closed, lost,
// no stream channel).
DeviceLink::Maps MapsOf(INT_PTR device) {
    if (!device)
        return {};
    auto* veltoDevice = reinterpret_cast<Velto::IVeltoDevice*>(device);
    DeviceLink::Maps maps;
    try {
        maps.device = veltoDevice->GetNodeMap();
    } catch (const GenICam::GenericException&) {
        return {};
    }
    try {
        if (Velto::IStreamGrabber* grabber = veltoDevice->GetStreamGrabber(0))
            maps.stream = grabber->GetNodeMap();
    } catch (const GenICam::GenericException&) {
        maps.stream = nullptr;
    }
    return maps;
}

}  // namespace

STDMETHODIMP DeviceLink::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IQuorinGenICamConfigCallback) {
        *object = static_cast<IQuorinGenICamConfigCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) DeviceLink::AddRef() {
    return ++m_references;
}

STDMETHODIMP_(ULONG) DeviceLink::Release() {
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP DeviceLink::DeviceValid(INT_PTR device) {
    SetMaps(MapsOf(device));
    return S_OK;
}

STDMETHODIMP DeviceLink::DeviceInvalid() {
    SetMaps({});
    return S_OK;
}

void DeviceLink::SetNotifyWindow(HWND window) {
    const std::lock_guard lock(m_lock);
    m_notify = window;
}

uint64_t DeviceLink::Generation() {
    const std::lock_guard lock(m_lock);
    return m_generation;
}

void DeviceLink::UseDevice(INT_PTR device, uint64_t generation) {
    const Maps maps = MapsOf(device);
    const std::lock_guard lock(m_lock);
    if (generation != m_generation)
        return;
    m_maps = maps;
    ++m_generation;
}

DeviceLink::Locked DeviceLink::Lock() {
    std::unique_lock lock(m_lock);
    const Maps maps = m_maps;
    const uint64_t generation = m_generation;
    return {std::move(lock), maps.device, maps.stream, generation};
}

void DeviceLink::SetMaps(const Maps& maps) {
    HWND notify = nullptr;
    {
        const std::lock_guard lock(m_lock);
        m_maps = maps;
        ++m_generation;
        notify = m_notify;
    }
    if (!notify)
        return;
    // The view's thread redraws at once; the filter's other threads (a removal) must not wait for it.
    if (GetWindowThreadProcessId(notify, nullptr) == GetCurrentThreadId()) {
        SendMessageW(notify, kDeviceChangedMessage, 0, 0);
    } else {
        PostMessageW(notify, kDeviceChangedMessage, 0, 0);
    }
}
