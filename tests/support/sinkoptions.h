#pragma once
// How a CTestSinkFilter behaves towards the pin that feeds it.

#include <windows.h>
#include <strmif.h>

#include <optional>
#include <vector>

struct SinkOptions {
    // Video types with these subtypes only; an empty list accepts nothing, none any video type.
    std::optional<std::vector<GUID>> acceptedSubtypes;
    // Likewise for the format type (FORMAT_VideoInfo, FORMAT_VideoInfo2, ...).
    std::optional<std::vector<GUID>> acceptedFormatTypes;
    // Offer an allocator of the sink's own from GetAllocator and refuse any other (a pin that
    // insists on its own); without one the upstream pin has to bring its own. Its samples can
    // carry a format change (OwnAllocator()->RequestFormatChange).
    bool ownAllocator = false;
    // Returned by GetAllocatorRequirements; without them the call gives E_NOTIMPL.
    std::optional<ALLOCATOR_PROPERTIES> allocatorRequirements;
    // Time Receive takes for each sample.
    DWORD receiveDelayMs = 0;
    // Receive holds every sample until SetBlocking(false), Stop or BeginFlush.
    bool blocking = false;
    // Copy each sample's bytes into the record.
    bool keepData = false;
};
