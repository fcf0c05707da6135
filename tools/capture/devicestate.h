#pragma once
// The device's state in a file, written and read the way hosts keep a filter in a graph file:
// its class identifier, then the filter's own persisted stream (OleSaveToStream,
// OleLoadFromStream). For the module's devices the state is the camera choice.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

// Throws CaptureError when the device keeps no state or the file cannot be written; a file that
// was there before is then left as it was.
void SaveDeviceState(IBaseFilter* device, const std::wstring& deviceName, const std::wstring& path);

// A new filter of the class the file names, with the saved state loaded. Throws CaptureError when
// the file cannot be read or holds no state a registered device takes.
Microsoft::WRL::ComPtr<IBaseFilter> LoadDeviceState(const std::wstring& path);

// The name the filter's class is registered under, e.g. "Quorin GenICam Source"; `fallback` when
// it has none.
std::wstring RegisteredName(IBaseFilter* filter, const std::wstring& fallback);
