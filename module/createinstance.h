// Creation functions of the factory-template table.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

class CUnknown;

// Filter entry `entry` (0 to 3): loads the camera SDK on first use, then builds a filter that opens
// camera `entry` of the list when it is there and free, else the first free camera. No object and
// the result untouched when the SDK cannot be loaded (the class factory then answers
// E_OUTOFMEMORY); no object and the construction's failure otherwise.
CUnknown* CreateFilterOfEntry(int32_t entry, IUnknown* outer, HRESULT* result);

template <int32_t kEntry>
CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* result) {
    return CreateFilterOfEntry(kEntry, outer, result);
}

// The "Camera Setup" entry: the property page, independent of any camera.
CUnknown* WINAPI CreateCameraSetupPage(IUnknown* outer, HRESULT* result);
