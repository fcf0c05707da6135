// Saves a picture for a person to look at: a PNG written with the system's imaging component.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// pixels: 32-bit BGR0 rows of stride bytes, the first row the bottom line of the picture
// (a bottom-up DIB). Creates the folder when it is missing.
HRESULT WriteBottomUpBgr32Png(const std::wstring& folder, const std::wstring& fileName, const uint8_t* pixels,
                              uint32_t width, uint32_t height, uint32_t stride);

// Where tests leave files for people: test-output beside the folder of the test programs.
std::wstring TestOutputFolder();
