// CAMCameraControl: IAMCameraControl over the camera's ExposureTimeAbs. Exposure on the interface
// is a power-of-two exponent of seconds; the camera's value is in microseconds.
#pragma once

#include <dshow.h>

#include "camera/standardcontrol.h"

class CAMCameraControl : public CStandardControl<IAMCameraControl, IID_IAMCameraControl> {
public:
    CAMCameraControl() : CStandardControl(L"CAMCameraControl", {"ExposureMode", "Timed"}) {}

private:
    // Only CameraControl_Exposure is a control.
    bool IsControl(LONG property) const override { return property == CameraControl_Exposure; }
    // Moves the exposure onto a power of two (toward zero), which GetRange reports as default.
    HRESULT GetControlRange(LONG* minimum, LONG* maximum) override;
    HRESULT GetControl(LONG* value) override;
    HRESULT SetControl(LONG value) override;
};
