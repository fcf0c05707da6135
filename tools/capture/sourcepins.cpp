/*
 * Picks the pin to record from by asking each output pin for its category. A pin without a
 * property set or a readable category is merely not preferred, and can still be the fallback.
 */
#include "tools/capture/sourcepins.h"

#include <uuids.h>

using Microsoft::WRL::ComPtr;

namespace {

bool HasCaptureCategory(IPin* pin) {
    ComPtr<IKsPropertySet> properties;
    if (FAILED(pin->QueryInterface(IID_PPV_ARGS(&properties))))
        return false;
    GUID category = GUID_NULL;
    DWORD returned = 0;
    return SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category),
                                     &returned)) &&
           returned == sizeof(category) && category == PIN_CATEGORY_CAPTURE;
}

}  // namespace

ComPtr<IPin> FindCapturePin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> firstOutput;
    ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) {
            if (HasCaptureCategory(pin.Get()))
                return pin;
            // Remembered without ending the search: with a preview pin first and a capture pin
            // second, the second is returned.
            if (!firstOutput)
                firstOutput = pin;
        }
        pin.Reset();
    }
    return firstOutput;
}
