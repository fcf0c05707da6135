// The configuration-callback store: clients hear DeviceValid after every opening and DeviceInvalid
// at every release.
#include <algorithm>

#include "camera/camera.h"
#include "common/comerror.h"

template <class Call>
void CQuorinCamera::NotifyConfigCallbacks(Call call) {
    std::lock_guard guard(m_configCallbackLock);
    // A callback may add or remove registrations while it is told: walk a copy, which also keeps
    // each client alive for its call.
    std::vector<ConfigCallbackEntry> registered;
    if (FAILED(OutOfMemoryAsResult([&] { registered = m_configCallbacks; })))
        LogCamera(LogLevel::Error, "Failed to tell the configuration callbacks: %hs", "Not enough memory");
    // A client's failure reaches neither the other clients nor the thread that tells them, which
    // may be the SDK's.
    for (const ConfigCallbackEntry& entry : registered)
        ComBoundary([&] { call(*entry.callback.Get()); });
}

void CQuorinCamera::NotifyDeviceValid() {
    NotifyConfigCallbacks([this](IQuorinGenICamConfigCallback& callback) {
        callback.DeviceValid(reinterpret_cast<INT_PTR>(m_device.get()));
    });
}

void CQuorinCamera::NotifyDeviceInvalid() {
    NotifyConfigCallbacks([](IQuorinGenICamConfigCallback& callback) { callback.DeviceInvalid(); });
}

HRESULT CQuorinCamera::AddConfigCallback(IUnknown* client, int32_t* cookie) {
    if (!client || !cookie)
        return E_POINTER;
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_configCallbackLock);
        Microsoft::WRL::ComPtr<IQuorinGenICamConfigCallback> callback;
        const HRESULT queried = SdkStep(
            CameraLogCategory(), [&] { return client->QueryInterface(IID_PPV_ARGS(callback.GetAddressOf())); },
            "Failed to register a configuration callback: %hs");
        if (FAILED(queried) || !callback)
            return E_FAIL;
        m_configCallbacks.push_back({callback, m_nextCookie});
        *cookie = m_nextCookie++;
        return S_OK;
    });
}

HRESULT CQuorinCamera::RemoveConfigCallback(int32_t cookie) {
    // Given back after the lock: a client's last release may call into us.
    Microsoft::WRL::ComPtr<IQuorinGenICamConfigCallback> removed;
    std::lock_guard guard(m_configCallbackLock);
    const auto entry = std::find_if(m_configCallbacks.begin(), m_configCallbacks.end(),
                                    [&](const ConfigCallbackEntry& e) { return e.cookie == cookie && e.callback; });
    if (entry == m_configCallbacks.end())
        return E_INVALIDARG;
    removed = std::move(entry->callback);
    m_configCallbacks.erase(entry);
    return S_OK;
}

BOOL CQuorinCamera::IsConfigCallbackSet(int32_t cookie) {
    std::lock_guard guard(m_configCallbackLock);
    return std::any_of(m_configCallbacks.begin(), m_configCallbacks.end(),
                       [&](const ConfigCallbackEntry& e) { return e.cookie == cookie && e.callback; });
}
