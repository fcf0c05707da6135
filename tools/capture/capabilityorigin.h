#pragma once
// Which capabilities of a device are its camera's own formats and which it converts.

#include <windows.h>
#include <strmif.h>

#include <vector>

#include "tools/capture/pinformats.h"

// One flag per capability, true where the device delivers the entry converted from another
// format. Learnt by choosing each entry with SetFormat and reading back with GetFormat
// what the device stands on; the device's format is put back afterwards. A device that refuses
// the choice, or has no format to read back, has its entries counted as its own.
std::vector<bool> ConvertedCapabilities(IAMStreamConfig* config, const std::vector<StreamCapability>& capabilities);
