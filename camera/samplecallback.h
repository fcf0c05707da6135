// The one way frames leave the camera layer. Implemented by the output pins; called on the camera's
// acquisition thread for every frame, and once on the removal path with the unplugged picture.
#pragma once

#include <windows.h>

#include <cstdint>

class ISampleOutputCallback {
public:
    // buffer holds one complete frame and is valid only during the call: the callee copies or
    // converts it before returning, blocks only briefly and never takes the camera lock. height and
    // stride may be negative; the callee uses their absolute values. The result is not looked at.
    virtual HRESULT OutputSample(const uint8_t* buffer, uint32_t width, int32_t height, int32_t stride,
                                 uint32_t formatIndex) = 0;

protected:
    ~ISampleOutputCallback() = default;
};
