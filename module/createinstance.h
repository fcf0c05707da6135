// Creation functions of the factory-template table.
#pragma once

#include <windows.h>
#include <unknwn.h>

class CUnknown;

// All four filter entries: loads the camera SDK on first use, then builds a filter that opens the
// first free camera. No object and the result untouched when the SDK cannot be loaded (the class
// factory then answers E_OUTOFMEMORY); no object and the construction's failure otherwise.
CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* result);

// The "Camera Setup" entry. The page itself is not part of this module yet: the entry answers
// E_NOTIMPL instead of handing out an object that cannot show anything.
CUnknown* WINAPI CreateCameraSetupPage(IUnknown* outer, HRESULT* result);
