/*
 * Two checks that judge a media type from its own fields and the format descriptor table. Both
 * look up the bitmap header and the descriptor of the subtype, and answer false when either is
 * missing. The first compares the header with the descriptor and bounds the image size; the second
 * looks only at the announced size.
 */
#include "pins/mediatypevalidation.h"

#include <uuids.h>

#include <cstdint>
#include <cstring>

#include "conversion/formatdescriptors.h"
#include "platform/dshow/mediatypes.h"

namespace {

// The allocator's buffer size is a LONG.
constexpr uint64_t kLargestImageBytes = 0x7FFFFFFF;

const FormatDescriptor* DescriptorOfSubtype(const GUID& subtype) {
    FormatGuid key;
    static_assert(sizeof(key) == sizeof(subtype));
    std::memcpy(&key, &subtype, sizeof(key));
    return FindDescriptor(IndexFromSubtype(key));
}

// Rows rounded up to the format's alignment, one more line for planar formats of odd height:
// never less than what any buffer of this size takes.
uint64_t LargestImageBytes(const FormatDescriptor& row, int64_t width, int64_t lines) {
    // A descriptor without an alignment counts as 1. Adding a whole alignment covers any rounding:
    // with 15 packed bytes, alignment 4 and 3 lines the bound is 19 * 4 = 76, while the aligned
    // rows take 16 * 3 = 48.
    const uint64_t align = row.rowAlign ? row.rowAlign : 1;
    const uint64_t rowBytes = PackedRowBytes(row.bitsPerPixel, uint64_t(width));
    return (rowBytes + align) * uint64_t(lines + 1);
}

}  // namespace

bool IsDeliverableVideoType(const AM_MEDIA_TYPE& mediaType) {
    if (mediaType.majortype != MEDIATYPE_Video)
        return false;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(mediaType);
    if (!header)
        return false;
    const FormatDescriptor* row = DescriptorOfSubtype(mediaType.subtype);
    if (!row)
        return false;
    if (header->biBitCount != row->bitsPerPixel || header->biCompression != row->fourcc)
        return false;
    const int64_t width = header->biWidth;
    // A negative biHeight marks a top-down image. It is widened before the negation because the
    // most negative 32-bit value has no positive counterpart in 32 bits.
    const int64_t lines = header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight;
    if (width <= 0 || lines == 0)
        return false;
    return LargestImageBytes(*row, width, lines) <= kLargestImageBytes;
}

bool AnnouncesItsImageSize(const AM_MEDIA_TYPE& mediaType) {
    const BITMAPINFOHEADER* header = BitmapHeaderOf(mediaType);
    const FormatDescriptor* row = DescriptorOfSubtype(mediaType.subtype);
    return header && row &&
           (header->biSizeImage == 0 ||
            header->biSizeImage == ImageSizeOf(*row, header->biWidth, header->biHeight, header->biBitCount));
}
