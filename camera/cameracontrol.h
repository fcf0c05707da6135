// CAMCameraControl: IAMCameraControl over the camera's ExposureTimeAbs. Exposure on the interface
// is a power-of-two exponent of seconds; the camera's value is in microseconds.
#pragma once

#include <dshow.h>

#include "camera/devicecontrol.h"

class CAMCameraControl : public CDeviceControl, public IAMCameraControl {
public:
    CAMCameraControl() : CDeviceControl(L"CAMCameraControl") {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Only CameraControl_Exposure is a control; every other property gives E_NOTIMPL.
    // GetRange moves the exposure onto a power of two (toward zero), which it reports as default.
    STDMETHODIMP GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue,
                          LONG* flags) override;
    STDMETHODIMP Set(LONG property, LONG value, LONG flags) override;
    // Leaves flags as they were.
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override;

private:
    HRESULT GetExposureRange(LONG* minimum, LONG* maximum);
    HRESULT GetExposure(LONG* value);
    HRESULT SetExposure(LONG value);
};
