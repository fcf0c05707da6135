#include "filter/controlobjects.h"

#include <mutex>
#include <new>

template <class Control>
HRESULT CControlObjects::Query(Microsoft::WRL::ComPtr<Control>& slot, REFIID riid, void** ppv) {
    Microsoft::WRL::ComPtr<Control> control;
    {
        const std::lock_guard lock(m_lock);
        control = slot;
    }
    if (!control) {
        // Made and registered outside the lock: registering takes the channel's lock, under which a
        // callback may query the filter for this very interface.
        Microsoft::WRL::ComPtr<Control> made(new (std::nothrow) Control);
        if (!made)
            return E_OUTOFMEMORY;
        made->Attach(m_channel);
        {
            const std::lock_guard lock(m_lock);
            if (!slot)
                slot = made;
            control = slot;
        }
        // Another thread's object came first.
        if (made != control)
            made->Detach(m_channel);
    }
    return control->NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CControlObjects::QueryCameraControl(void** ppv) {
    return Query(m_cameraControl, IID_IAMCameraControl, ppv);
}

HRESULT CControlObjects::QueryVideoProcAmp(void** ppv) {
    return Query(m_videoProcAmp, IID_IAMVideoProcAmp, ppv);
}

CControlObjects::~CControlObjects() {
    if (m_videoProcAmp)
        m_videoProcAmp->Detach(m_channel);
    if (m_cameraControl)
        m_cameraControl->Detach(m_channel);
}
