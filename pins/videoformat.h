// Reading the video format block of a media type, checked against the block's length.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

// The bitmap header of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type, or null when the type has
// neither or its block is too short to hold it.
inline const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mediaType) {
  if (!mediaType.pbFormat) return nullptr;
  if (mediaType.formattype == FORMAT_VideoInfo) {
    if (mediaType.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return &reinterpret_cast<const VIDEOINFOHEADER*>(mediaType.pbFormat)->bmiHeader;
  }
  if (mediaType.formattype == FORMAT_VideoInfo2) {
    if (mediaType.cbFormat < sizeof(VIDEOINFOHEADER2)) return nullptr;
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(mediaType.pbFormat)->bmiHeader;
  }
  return nullptr;
}

// AvgTimePerFrame of a type BitmapHeaderOf accepts (both headers keep it at the same place).
inline REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE& mediaType) {
  return reinterpret_cast<const VIDEOINFOHEADER*>(mediaType.pbFormat)->AvgTimePerFrame;
}
