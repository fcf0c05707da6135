// Creation functions of the factory-template table.
#pragma once

#include <windows.h>
#include <unknwn.h>

class CUnknown;

// All four filter entries: loads the camera SDK on first use, then builds a filter that opens the
// first free camera. No object and the result untouched when the SDK cannot be loaded (the class
// factory then answers E_OUTOFMEMORY); no object and the construction's failure otherwise.
CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* result);

// The "Camera Setup" entry: the property page, independent of any camera.
CUnknown* WINAPI CreateCameraSetupPage(IUnknown* outer, HRESULT* result);
