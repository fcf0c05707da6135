#pragma once
// The formats a capture pin offers: its media types and its IAMStreamConfig capabilities.

#include <windows.h>
#include <strmif.h>

#include <vector>

#include "platform/dshow/mediatype.h"

struct StreamCapability {
    CMediaType mediaType;
    VIDEO_STREAM_CONFIG_CAPS caps;
    int index;  // its position for GetStreamCaps (and IAMVideoControl::GetFrameRateList)
};

// The pin's media types in its order of preference.
std::vector<CMediaType> OfferedMediaTypes(IPin* pin);

// Every capability the pin's IAMStreamConfig lists; empty when it has none.
std::vector<StreamCapability> StreamCapabilities(IAMStreamConfig* config);
