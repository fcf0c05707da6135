#pragma once
// The parts of a video media type that a host shows and a file writer stores.

#include <windows.h>
#include <strmif.h>

#include <optional>
#include <string>
#include <vector>

struct VideoFormat {
    GUID subtype = GUID_NULL;
    BITMAPINFOHEADER header = {};
    std::vector<RGBQUAD> palette;      // the colour table of palettised RGB, else empty
    REFERENCE_TIME frameInterval = 0;  // AvgTimePerFrame; 0 when the type does not say

    LONG Width() const { return header.biWidth; }
    LONG Height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
    // 0 when the type does not say.
    double FrameRate() const { return frameInterval > 0 ? 1e7 / frameInterval : 0; }
    // Uncompressed RGB with a positive height stores its last row first.
    bool BottomUp() const;
};

// The format of a video type with either header, or nothing for other types.
std::optional<VideoFormat> ReadVideoFormat(const AM_MEDIA_TYPE& type);

// "RGB24 640x400 at 30.00 frames/s" (the rate left out when the type does not give one).
std::wstring DescribeFormat(const VideoFormat& format);
