// CAMVideoProcAmp: IAMVideoProcAmp over the camera's GainRaw. Brightness and gain are the same
// control, the camera's raw gain.
#pragma once

#include <dshow.h>

#include "camera/devicecontrol.h"

class CAMVideoProcAmp : public CDeviceControl, public IAMVideoProcAmp {
public:
    CAMVideoProcAmp() : CDeviceControl(L"CAMVideoProcAmp") {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Only VideoProcAmp_Brightness and VideoProcAmp_Gain are controls; every other property gives
    // E_NOTIMPL. The step is 1 whatever the increment of GainRaw.
    STDMETHODIMP GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue,
                          LONG* flags) override;
    STDMETHODIMP Set(LONG property, LONG value, LONG flags) override;
    // Leaves flags as they were.
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override;

private:
    HRESULT GetGainRange(LONG* minimum, LONG* maximum);
    HRESULT GetGain(LONG* value);
    HRESULT SetGain(LONG value);
};
