#pragma once
// Video capture devices as the system device enumerator lists them.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>
#include <vector>

struct CaptureDevice {
    std::wstring name;  // the friendly name
    Microsoft::WRL::ComPtr<IMoniker> moniker;
};

// Every device of the video capture category, in the enumerator's order (empty when none).
std::vector<CaptureDevice> ListCaptureDevices();

// The device named by `choice`: its position in the list, or its friendly name (exact, then
// ignoring case). An empty choice is the first device. Throws CaptureError when there is none.
const CaptureDevice& FindCaptureDevice(const std::vector<CaptureDevice>& devices, const std::wstring& choice);

// A new filter object of the device. Throws CaptureError when it cannot be created.
Microsoft::WRL::ComPtr<IBaseFilter> CreateDeviceFilter(const CaptureDevice& device);
