// CAMVideoProcAmp: IAMVideoProcAmp over the camera's GainRaw. Brightness and gain are the same
// control, the camera's raw gain.
#pragma once

#include <dshow.h>

#include "camera/standardcontrol.h"

class CAMVideoProcAmp : public CStandardControl<IAMVideoProcAmp, IID_IAMVideoProcAmp> {
public:
    CAMVideoProcAmp() : CStandardControl(L"CAMVideoProcAmp", {"GainSelector", "All"}) {}

private:
    // Only VideoProcAmp_Brightness and VideoProcAmp_Gain are controls. The step is 1 whatever the
    // increment of GainRaw.
    bool IsControl(LONG property) const override {
        return property == VideoProcAmp_Brightness || property == VideoProcAmp_Gain;
    }
    HRESULT GetControlRange(LONG* minimum, LONG* maximum) override;
    HRESULT GetControl(LONG* value) override;
    HRESULT SetControl(LONG value) override;
};
