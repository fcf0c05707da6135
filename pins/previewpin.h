// The "Preview" output pin.
#pragma once

#include "pins/outputpin.h"

// Adds no state and overrides nothing, so a change to the base's streaming or negotiation applies
// here too.
class CQuorinGenICamPreviewPin : public CQuorinGenICamOutputPin {
public:
    CQuorinGenICamPreviewPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result, CFormatNegotiator* negotiator,
                             CriticalSection* cameraAccessLock);
};
