/*
 * Fixes the name, kind and category that set this pin apart; the shared base does the rest.
 */
#include "pins/previewpin.h"

#include <uuids.h>

// The base keeps the negotiator and lock as plain pointers, so both must outlive the pin's use of
// them.
CQuorinGenICamPreviewPin::CQuorinGenICamPreviewPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result,
                                                   CFormatNegotiator* negotiator, CriticalSection* cameraAccessLock)
    : CQuorinGenICamOutputPin(filter, filterLock, result, L"Preview", OutputPinKind::Preview, PIN_CATEGORY_PREVIEW,
                              negotiator, cameraAccessLock) {}
