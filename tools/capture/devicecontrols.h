#pragma once
// Exposure and gain through the standard control interfaces of a capture device
// (IAMCameraControl, IAMVideoProcAmp), and what --controls prints about them and about the frame
// rates of the device's format (IAMVideoControl).

#include <windows.h>
#include <strmif.h>

#include <string>

#include "tools/capture/options.h"

// Sets the exposure and gain the options ask for, if any. Throws CaptureError naming the device
// when it has no such control or refuses the value.
void ApplyControls(IBaseFilter* filter, const std::wstring& deviceName, const CaptureOptions& options);

// Every camera-control and video-processing property the device answers, with range, step,
// default and current value, then the frame rates of the capture pin's current format.
void PrintControls(IBaseFilter* filter, IPin* capturePin, const std::wstring& deviceName, const std::wstring& camera);
