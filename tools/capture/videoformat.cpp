#include "tools/capture/videoformat.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <cwchar>

#include "tools/capture/subtypenames.h"

bool VideoFormat::BottomUp() const {
  return header.biHeight > 0 && (header.biCompression == BI_RGB ||
                                 header.biCompression == BI_BITFIELDS);
}

BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat) return nullptr;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  }
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
    return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  }
  return nullptr;
}

std::optional<VideoFormat> ReadVideoFormat(const AM_MEDIA_TYPE& type) {
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  if (type.majortype != MEDIATYPE_Video || !header) return std::nullopt;
  VideoFormat format;
  format.subtype = type.subtype;
  format.header = *header;
  format.frameInterval = type.formattype == FORMAT_VideoInfo
                             ? reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame
                             : reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
  if (header->biCompression == BI_RGB && header->biBitCount <= 8) {
    // The colour table follows the header when the format block holds it.
    const size_t entries = header->biClrUsed ? header->biClrUsed : size_t{1} << header->biBitCount;
    const BYTE* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
    const BYTE* end = type.pbFormat + type.cbFormat;
    if (table + entries * sizeof(RGBQUAD) <= end) {
      const auto* colours = reinterpret_cast<const RGBQUAD*>(table);
      format.palette.assign(colours, colours + entries);
    }
  }
  return format;
}

std::wstring DescribeFormat(const VideoFormat& format) {
  wchar_t text[128];
  if (format.FrameRate() > 0) {
    swprintf(text, ARRAYSIZE(text), L"%ls %ldx%ld at %.2f frames/s",
             SubtypeName(format.subtype).c_str(), format.Width(), format.Height(),
             format.FrameRate());
  } else {
    swprintf(text, ARRAYSIZE(text), L"%ls %ldx%ld", SubtypeName(format.subtype).c_str(),
             format.Width(), format.Height());
  }
  return text;
}
