#pragma once
// A picture of a window as the screen shows it, saved as a PNG file.

#include <windows.h>

#include <string>

// The window's rectangle of the screen; S_OK or the failure of the capture or the encoder.
HRESULT SaveWindowPicture(HWND window, const std::wstring& path);
