/*
 * Keeps the device pointer current from the channel's announcements and runs enumeration writes on
 * that device. SetDevice, the end of Attach and WithNodeMap share m_lock, so an announcement from
 * another thread waits until a running step has finished with the device.
 */
#include "camera/devicecontrol.h"

#include <mutex>
#include <vector>

#include "camera/nodeaccess.h"

CDeviceControl::CDeviceControl(const wchar_t* objectName) : CUnknown(objectName, nullptr) {}

void CDeviceControl::Attach(IQuorinGenICamConfigControl* channel) {
    LONG cookie = -1;
    if (!channel || channel->SetConfigCallback(static_cast<IQuorinGenICamConfigCallback*>(this), &cookie) != S_OK)
        return;
    uint64_t announcementsBefore = 0;
    {
        std::lock_guard guard(m_lock);
        m_cookie = cookie;
        // Read after registering and before the query, so any announcement the answer might miss
        // changes the count.
        announcementsBefore = m_announcements;
    }
    // Asked outside the lock: the channel takes its own lock, under which it tells us of changes.
    INT_PTR active = 0;
    if (channel->GetActiveDevice(&active) != S_OK)
        return;
    std::lock_guard guard(m_lock);
    // If DeviceInvalid moves the count from 0 to 1 after the query, active is stale and m_device
    // stays null.
    if (m_announcements == announcementsBefore)
        m_device = reinterpret_cast<Velto::IVeltoDevice*>(active);
}

void CDeviceControl::Detach(IQuorinGenICamConfigControl* channel) {
    int32_t cookie = -1;
    {
        std::lock_guard guard(m_lock);
        cookie = m_cookie;
        m_cookie = -1;
    }
    // Called without m_lock: the channel may be announcing under its own lock and waiting for
    // m_lock in SetDevice.
    if (cookie >= 0 && channel)
        channel->RemoveCallback(cookie);
    // Cleared last, since a DeviceValid arriving before the removal would set the device again.
    SetDevice(nullptr);
}

STDMETHODIMP CDeviceControl::DeviceValid(INT_PTR device) {
    SetDevice(reinterpret_cast<Velto::IVeltoDevice*>(device));
    return S_OK;
}

STDMETHODIMP CDeviceControl::DeviceInvalid() {
    SetDevice(nullptr);
    return S_OK;
}

void CDeviceControl::SetDevice(Velto::IVeltoDevice* device) {
    std::lock_guard guard(m_lock);
    m_device = device;
    ++m_announcements;
}

STDMETHODIMP CDeviceControl::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IQuorinGenICamConfigCallback)
        return GetInterface(static_cast<IQuorinGenICamConfigCallback*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDeviceControl::SelectEnumEntry(const char* feature, const char* entry) {
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        std::vector<int64_t> entries;
        // The values are discarded; a failed read ends the call before anything is written.
        if (GetNodeEnumEntryValues(nodeMap, feature, entries) != S_OK)
            return E_FAIL;
        return SetNodeEnumString(nodeMap, feature, entry) == S_OK ? S_OK : E_FAIL;
    });
}
