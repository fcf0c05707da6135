#pragma once
// Puts a capture pin on the subtype, size and frame rate a user asked for, through the pin's
// IAMStreamConfig, before the pin is connected.

#include <windows.h>
#include <strmif.h>

#include <optional>
#include <string>

#include "tools/capture/options.h"

struct FormatRequest {
    std::optional<GUID> subtype;
    std::optional<FrameSize> size;
    std::optional<double> frameRate;

    bool Empty() const { return !subtype && !size && !frameRate; }
    // "YUY2 640x400 at 30.00 frames/s", only the parts asked for.
    std::wstring Describe() const;
};

// Throws CaptureError ("format refused: ...") when the device offers no such subtype, refuses the
// format, or cannot be told a size or frame rate at all. A subtype alone needs no IAMStreamConfig:
// the recording sink accepts only that subtype anyway.
void ApplyFormatRequest(IPin* capturePin, const FormatRequest& request);
