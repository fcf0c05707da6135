/*
 * Copies what a host needs out of a media type and puts it into words. The header and the colour
 * table are copied, so a VideoFormat stays valid after the media type is freed.
 */
#include "tools/capture/videoformat.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <cwchar>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/subtypenames.h"

bool VideoFormat::BottomUp() const {
    // The sign of the height gives the row order only for these two compressions; for other
    // formats a positive height does not mean bottom-up.
    return header.biHeight > 0 && (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS);
}

std::optional<VideoFormat> ReadVideoFormat(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    if (type.majortype != MEDIATYPE_Video || !header)
        return std::nullopt;
    VideoFormat format;
    format.subtype = type.subtype;
    format.header = *header;
    format.frameInterval = AvgTimePerFrameOf(type);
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
    // The interval is in units of 100 ns, so 333333 is printed as 30.00 frames/s.
    if (format.FrameRate() > 0) {
        swprintf(text, ARRAYSIZE(text), L"%ls %ldx%ld at %.2f frames/s", SubtypeName(format.subtype).c_str(),
                 format.Width(), format.Height(), format.FrameRate());
    } else {
        swprintf(text, ARRAYSIZE(text), L"%ls %ldx%ld", SubtypeName(format.subtype).c_str(), format.Width(),
                 format.Height());
    }
    return text;
}
