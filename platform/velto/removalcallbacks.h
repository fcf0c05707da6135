// A device's removal callbacks by handle. The device calls a copy of them, outside the lock, so
// that a callback may deregister itself.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/velto/velto.h"

namespace veltoimpl {

class RemovalCallbacks {
public:
    Velto::DeviceCallbackHandle Add(Velto::DeviceCallback callback) {
        std::lock_guard lock(m_mutex);
        const Velto::DeviceCallbackHandle handle = m_nextHandle++;
        m_callbacks.emplace(handle, std::move(callback));
        return handle;
    }

    bool Remove(Velto::DeviceCallbackHandle handle) {
        std::lock_guard lock(m_mutex);
        return m_callbacks.erase(handle) > 0;
    }

    std::vector<Velto::DeviceCallback> Copy() const {
        std::lock_guard lock(m_mutex);
        std::vector<Velto::DeviceCallback> callbacks;
        for (const auto& [handle, callback] : m_callbacks)
            callbacks.push_back(callback);
        return callbacks;
    }

private:
    mutable std::mutex m_mutex;
    std::map<Velto::DeviceCallbackHandle, Velto::DeviceCallback> m_callbacks;
    Velto::DeviceCallbackHandle m_nextHandle = 1;
};

}  // namespace veltoimpl
