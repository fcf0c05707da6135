#pragma once
// --setup: the device's property frame, opened as capture applications open it, so that the user
// can pick the camera and tune it before the capture starts.

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

// The property pages an object lists that can be created on this machine: a system page such as
// the video processing amplifier's or the stream configuration's may be missing. None for objects
// without ISpecifyPropertyPages.
std::vector<CLSID> AvailablePages(IUnknown* object);

// Shows the frame with the filter's pages, then, when the capture pin lists pages that exist, a
// frame with those; returns when the user closed them. Throws CaptureError when neither lists a
// page that exists or a frame cannot be opened.
void ShowSetupFrames(IBaseFilter* filter, IPin* capturePin, const std::wstring& deviceName);
