// The filter's exposure and gain control objects: each made on the first query for its interface
// and registered with the filter's configuration channel. The filter keeps one reference to each;
// a host may keep its own past the filter's end, so the filter detaches them when it goes.
#pragma once

#include <windows.h>

#include <wrl/client.h>

#include "camera/cameracontrol.h"
#include "camera/videoprocamp.h"
#include "common/criticalsection.h"
#include "quorin.h"

class CControlObjects {
public:
    explicit CControlObjects(IQuorinGenICamConfigControl* channel) : m_channel(channel) {}
    // Unregisters both; the host's references stay valid and find no device.
    ~CControlObjects();
    CControlObjects(const CControlObjects&) = delete;
    CControlObjects& operator=(const CControlObjects&) = delete;

    HRESULT QueryCameraControl(void** ppv);
    HRESULT QueryVideoProcAmp(void** ppv);

private:
    template <class Control>
    HRESULT Query(Microsoft::WRL::ComPtr<Control>& slot, REFIID riid, void** ppv);

    IQuorinGenICamConfigControl* const m_channel;  // the filter's own: not counted
    CriticalSection m_lock;                        // guards the two slots only
    Microsoft::WRL::ComPtr<CAMVideoProcAmp> m_videoProcAmp;
    Microsoft::WRL::ComPtr<CAMCameraControl> m_cameraControl;
};
