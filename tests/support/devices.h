#pragma once
// Filters as hosts find them: through the system device enumerator.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>
#include <vector>

// The friendly names listed in a device category (empty when the category has none).
std::vector<std::wstring> DeviceNames(REFCLSID category);

// Binds the device of that friendly name: S_OK, VFW_E_NOT_FOUND, or the enumerator's failure.
HRESULT BindDevice(REFCLSID category, const std::wstring& friendlyName, Microsoft::WRL::ComPtr<IBaseFilter>* filter);
