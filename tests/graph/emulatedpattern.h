#pragma once
// The emulated cameras' test pattern, computed from its definition (platform/velto/veltotest.h),
// and the frames a pin delivers from it, computed with the conversion library.

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/formatdescriptors.h"

// A frame of the camera pixel format `pixelFormat` ("Mono8", "BayerRG8" and the other 8-bit Bayer
// patterns, "BGR8Packed",
// "YUV422Packed", "YUV422_YUYV_Packed" or "YCbCr422_8") at frame number `frameNumber`, without line
// padding.
std::vector<uint8_t> PatternFrame(const std::string& pixelFormat, int width, int height, uint64_t frameNumber);

// The format index that carries the camera pixel format unconverted.
FormatIndex FormatIndexOfPixelFormat(const std::string& pixelFormat);

// The frame number (modulo the pattern's period of 128) whose picture, converted into the
// connection type `delivered` describes, equals `bytes`; none when no frame does. The picture's
// top row is the pattern's row 0, whatever the row order of the formats involved.
std::optional<uint64_t> MatchingPatternFrame(const std::string& pixelFormat, int width, int height,
                                             const AM_MEDIA_TYPE& delivered, const std::vector<uint8_t>& bytes);
