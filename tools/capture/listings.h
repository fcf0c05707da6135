#pragma once
// What --list and --formats print.

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

#include "tools/capture/devices.h"

// Every device with its position, and for devices with camera selection their cameras, the open
// one marked.
void PrintDevices(const std::vector<CaptureDevice>& devices);

// The capture pin's current format, its IAMStreamConfig capabilities and its offered media types;
// `camera` is the open camera's name, empty for devices without cameras to choose.
void PrintFormats(IBaseFilter* filter, const std::wstring& deviceName, const std::wstring& camera);
