// The control's end of the filter's configuration channel: it hears DeviceValid and DeviceInvalid
// on whatever thread the filter calls them, and holds the node map of the valid device. The view
// reaches the map only through Lock(), so once DeviceInvalid has returned, nothing touches the old
// device again.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/genicam/genapi.h"
#include "quorin.h"

// Sent (on the window's thread) or posted (from any other) to the view when the device changed.
inline constexpr UINT kDeviceChangedMessage = WM_APP + 1;

class DeviceLink final : public IQuorinGenICamConfigCallback {
public:
    DeviceLink() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP DeviceValid(INT_PTR device) override;
    STDMETHODIMP DeviceInvalid() override;

    // The window that hears kDeviceChangedMessage; null: none.
    void SetNotifyWindow(HWND window);

    // Changes of the device are counted, so that a device learnt outside the channel
    // (GetActiveDevice) is taken only when no change came in between.
    uint64_t Generation();
    void UseDevice(INT_PTR device, uint64_t generation);

    struct Maps {
        GenApi::INodeMap* device = nullptr;
        GenApi::INodeMap* stream = nullptr;  // of stream grabber 0
    };
    // The node maps of the valid device (null when there is none), usable while the lock is held,
    // and the count of changes that they belong to.
    struct Locked {
        std::unique_lock<std::mutex> lock;
        GenApi::INodeMap* nodeMap;
        GenApi::INodeMap* streamMap;  // null also for a device without one
        uint64_t generation;
    };
    Locked Lock();

private:
    ~DeviceLink() = default;
    void SetMaps(const Maps& maps);

    std::atomic<ULONG> m_references{1};
    std::mutex m_lock;
    Maps m_maps;
    uint64_t m_generation = 0;
    HWND m_notify = nullptr;
};
