#pragma once
// The output pin a capture host records from.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

// The first output pin whose category is PIN_CATEGORY_CAPTURE, else the first output pin, else
// null. Devices that report no categories still get a pin this way.
Microsoft::WRL::ComPtr<IPin> FindCapturePin(IBaseFilter* filter);
