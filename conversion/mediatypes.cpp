// The DirectShow side of the format table: media types to format indices and back.
#include "conversion/formatconverter.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/dshow/mediatypes.h"

namespace {

// ToFormatGuid and ToGuid copy the raw bytes of one type into the other, so the two sizes have to
// agree.
static_assert(sizeof(GUID) == sizeof(FormatGuid));
// BuildTargetMediaType allocates one of these three structures and reports its size as cbFormat,
// so a different packing would change the block that other filters read.
static_assert(sizeof(VIDEOINFOHEADER) == 88 && sizeof(VIDEOINFOHEADER2) == 112 && sizeof(VIDEOINFO) == 1128);

FormatGuid ToFormatGuid(REFGUID guid) {
    FormatGuid out;
    std::memcpy(&out, &guid, sizeof out);
    return out;
}

GUID ToGuid(const FormatGuid& guid) {
    GUID out;
    std::memcpy(&out, &guid, sizeof out);
    return out;
}

// The bitmap header of a video media type, or null when it has none (or no type is given).
const BITMAPINFOHEADER* HeaderOf(const AM_MEDIA_TYPE* mediaType) {
    return mediaType ? BitmapHeaderOf(*mediaType) : nullptr;
}

// The height is widened before std::abs because the lowest LONG has no positive counterpart in 32
// bits. A top-down header thus counts the same as a bottom-up one.
int64_t DibSize(const BITMAPINFOHEADER& header) {
    return int64_t{DibStride(header.biBitCount, header.biWidth)} * std::abs(int64_t{header.biHeight});
}

// Bit rates are DWORDs; a computed rate outside that range is clamped.
DWORD ToBitRate(double rate) {
    // Written as a negation so that NaN also ends here; NaN fails every comparison.
    if (!(rate > 0)) {
        return 0;
    }
    // The limit is tested first because converting a double beyond the DWORD range is undefined.
    return rate >= std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max() : static_cast<DWORD>(rate);
}

// The fields VIDEOINFOHEADER and VIDEOINFOHEADER2 share, at the same offsets.
struct VideoTiming {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
};
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame));
// A format block of either kind is read through a VideoTiming pointer, which works only while
// these offsets agree: 16 + 16 + 4 + 4 = 40 for the last shared field.
static_assert(offsetof(VideoTiming, AvgTimePerFrame) == offsetof(VIDEOINFOHEADER, AvgTimePerFrame));

// Only the all-zero rectangle counts, the one that stands for the whole picture. One such as {5,
// 5, 5, 5} is not replaced.
bool IsEmpty(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// A null type gives kNone. The subtype decides whenever there is one; the bitmap header is
// consulted only for GUID_NULL, and GUID_NULL without a header still goes through the subtype
// lookup.
FormatIndex CFormatConverter::IndexFromMediaType(const AM_MEDIA_TYPE* mediaType) const {
    if (!mediaType) {
        return FormatIndex::kNone;
    }
    const BITMAPINFOHEADER* header = HeaderOf(mediaType);
    if (mediaType->subtype == GUID_NULL && header) {
        // Without a subtype only the compression code tells, and BI_RGB means the palette row.
        if (header->biCompression == BI_RGB) {
            return FormatIndex::kRgb8;
        }
        return ::IndexFromFourcc(header->biCompression, 0);
    }
    return ::IndexFromSubtype(ToFormatGuid(mediaType->subtype));
}

FormatIndex CFormatConverter::IndexFromSubtype(REFGUID subtype) const {
    return ::IndexFromSubtype(ToFormatGuid(subtype));
}

// Returns 0 for an unknown index or a null header. Width, height and bit count come from the
// header, so a caller filling one in must set these three first.
uint32_t CFormatConverter::GetImageSize(FormatIndex index, const BITMAPINFOHEADER* header) const {
    const FormatDescriptor* row = FindDescriptor(index);
    if (!row || !header) {
        return 0;
    }
    return ImageSizeOf(*row, header->biWidth, header->biHeight, header->biBitCount);
}

// Replaces whatever `output` holds with a type for the same picture in the target format. `output`
// must be initialised, since its old block and pUnk are released, and must not share its block
// with `source`, which is read afterwards. Invalid arguments are refused before anything is
// released; when memory runs out, `output` is left without block and pUnk.
HRESULT CFormatConverter::BuildTargetMediaType(const AM_MEDIA_TYPE* source, FormatIndex targetIndex,
                                               AM_MEDIA_TYPE* output, BOOL videoInfo2) const {
    const FormatDescriptor* target = FindDescriptor(targetIndex);
    const BITMAPINFOHEADER* sourceHeader = HeaderOf(source);
    if (!target || !sourceHeader || !output) {
        return E_INVALIDARG;
    }
    FreeMediaTypeFormat(output);
    if (output->pUnk) {
        output->pUnk->Release();
        output->pUnk = nullptr;
    }

    // The palette follows a VIDEOINFOHEADER only, in the larger VIDEOINFO. With videoInfo2 a
    // palette row gets no colour table.
    const bool withPalette = !videoInfo2 && target->hasPalette;
    const ULONG blockSize = videoInfo2    ? sizeof(VIDEOINFOHEADER2)
                            : withPalette ? sizeof(VIDEOINFO)
                                          : sizeof(VIDEOINFOHEADER);
    // The block passes to `output` and is later released with CoTaskMemFree, so it has to come
    // from the COM allocator.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(blockSize));
    if (!block) {
        return E_OUTOFMEMORY;
    }
    // Later steps rely on the zeros: a dwBitRate still 0 asks for the estimate at the end, and
    // VIDEOINFOHEADER2 fields that are not copied stay 0.
    std::memset(block, 0, blockSize);

    const auto* sourceTiming = reinterpret_cast<const VideoTiming*>(source->pbFormat);
    auto* timing = reinterpret_cast<VideoTiming*>(block);
    // Unlike the timing fields, the bitmap header sits at different offsets: 48 in
    // VIDEOINFOHEADER, 72 in VIDEOINFOHEADER2.
    BITMAPINFOHEADER* header = videoInfo2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(block)->bmiHeader
                                          : &reinterpret_cast<VIDEOINFOHEADER*>(block)->bmiHeader;
    if (withPalette) {
        RGBQUAD* palette = reinterpret_cast<VIDEOINFO*>(block)->bmiColors;
        // A grey ramp: index i shows as B = G = R = i, so the 8-bit samples are brightness values.
        for (int i = 0; i < iPALETTE_COLORS; ++i) {
            palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        }
        header->biClrUsed = iPALETTE_COLORS;
        header->biClrImportant = iPALETTE_COLORS;
    }

    // Built types are always bottom-up for the RGB rows; planar heights are kept even.
    LONG height = static_cast<LONG>(std::abs(int64_t{sourceHeader->biHeight}));
    if (target->isPlanar && (height & 1)) {
        ++height;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(RoundWidth(*target, static_cast<uint32_t>(sourceHeader->biWidth)));
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(target->bitsPerPixel);
    header->biCompression = target->fourcc;
    // Width, height and bit count above must already be final, because GetImageSize reads them
    // from this header.
    header->biSizeImage = GetImageSize(targetIndex, header);
    header->biXPelsPerMeter = sourceHeader->biXPelsPerMeter;
    header->biYPelsPerMeter = sourceHeader->biYPelsPerMeter;

    timing->AvgTimePerFrame = sourceTiming->AvgTimePerFrame;
    timing->dwBitErrorRate = sourceTiming->dwBitErrorRate;
    timing->rcSource = sourceTiming->rcSource;
    timing->rcTarget = sourceTiming->rcTarget;
    // These fields exist only in VIDEOINFOHEADER2, so they carry over only when both sides use it.
    if (videoInfo2 && source->formattype == FORMAT_VideoInfo2) {
        const auto* from = reinterpret_cast<const VIDEOINFOHEADER2*>(source->pbFormat);
        auto* to = reinterpret_cast<VIDEOINFOHEADER2*>(block);
        to->dwInterlaceFlags = from->dwInterlaceFlags;
        to->dwCopyProtectFlags = from->dwCopyProtectFlags;
        to->dwPictAspectRatioX = from->dwPictAspectRatioX;
        to->dwPictAspectRatioY = from->dwPictAspectRatioY;
        to->dwControlFlags = from->dwControlFlags;
    }
    const int64_t sourceSize = DibSize(*sourceHeader);
    const int64_t targetSize = DibSize(*header);
    // Scales the bit rate by the ratio of the frame sizes: from 16 to 24 bits at 640 x 480 it is
    // 921600 / 614400 = 1.5, so 100000000 becomes 150000000. A size of 0 skips the step and leaves
    // the rate to the estimate below.
    if (sourceTiming->dwBitRate != 0 && sourceSize > 0 && targetSize > 0) {
        timing->dwBitRate = ToBitRate(static_cast<double>(targetSize) / sourceSize * sourceTiming->dwBitRate);
    }

    // Nothing can fail from here on, so `output` receives its fields and the block together.
    output->majortype = MEDIATYPE_Video;
    output->subtype = ToGuid(target->subtype);
    output->formattype = videoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    output->bFixedSizeSamples = TRUE;
    output->bTemporalCompression = FALSE;
    output->lSampleSize = header->biSizeImage;
    output->pUnk = nullptr;
    output->cbFormat = blockSize;
    output->pbFormat = block;

    // Uses the target's rounded width and adjusted height, not the source's.
    const RECT whole = {0, 0, header->biWidth, header->biHeight};
    if (IsEmpty(timing->rcSource)) {
        timing->rcSource = whole;
    }
    if (IsEmpty(timing->rcTarget)) {
        timing->rcTarget = whole;
    }
    if (timing->dwBitRate == 0 && timing->AvgTimePerFrame != 0) {
        // Whole milliseconds make this an estimate: 333333 units give 33 ms, hence 30.3 frames per
        // second. Intervals under 10000 units give 0, which must not become a divisor, and the
        // rate stays 0.
        const REFERENCE_TIME milliseconds = timing->AvgTimePerFrame / 10000;
        if (milliseconds != 0) {
            timing->dwBitRate = ToBitRate(1000.0 / milliseconds * (output->lSampleSize * 8.0));
        }
    }
    return S_OK;
}

namespace {

// The frame interval of a rate in 100 ns units, cut to a whole unit. A rate that came from an
// interval (a connection type's, 1e7 / 833333 for 12 fps) gives that interval again: a quotient
// within a billionth of a whole number is that number, not the one below it, or a type applied to
// the camera would be offered back with an interval one unit shorter than its own.
REFERENCE_TIME FrameIntervalOf(double framesPerSecond) {
    // 30 fps gives 333333.33, which is a third away from a whole number and is cut to 333333.
    const double units = 1000.0 / framesPerSecond * 10000.0;
    const double nearest = std::round(units);
    return static_cast<REFERENCE_TIME>(std::abs(units - nearest) <= nearest * 1e-9 ? nearest : units);
}

}  // namespace

// Wraps size and rate in a temporary VIDEOINFOHEADER and lets BuildTargetMediaType do the work.
// The rectangles and the bit rate stay zero, so that method fills in the whole frame and derives
// the rate from the interval.
HRESULT CFormatConverter::BuildMediaType(FormatIndex targetIndex, uint32_t width, uint32_t height,
                                         double framesPerSecond, AM_MEDIA_TYPE* output, BOOL videoInfo2) const {
    // Refuses zero, negative rates and NaN before the division in FrameIntervalOf.
    if (!(framesPerSecond > 0)) {
        return E_INVALIDARG;
    }
    VIDEOINFOHEADER frame = {};
    frame.bmiHeader.biWidth = static_cast<LONG>(width);
    frame.bmiHeader.biHeight = static_cast<LONG>(height);
    frame.AvgTimePerFrame = FrameIntervalOf(framesPerSecond);
    AM_MEDIA_TYPE source = {};
    source.formattype = FORMAT_VideoInfo;
    source.cbFormat = sizeof frame;
    // Points at the local `frame`, which is only lent for the call; this type must not go to
    // FreeMediaTypeFormat.
    source.pbFormat = reinterpret_cast<BYTE*>(&frame);
    return BuildTargetMediaType(&source, targetIndex, output, videoInfo2);
}

// Clears pointer and size after freeing, so a second call does nothing. pUnk is left to the
// caller.
void CFormatConverter::FreeMediaTypeFormat(AM_MEDIA_TYPE* mediaType) const {
    if (mediaType && mediaType->pbFormat) {
        CoTaskMemFree(mediaType->pbFormat);
        mediaType->pbFormat = nullptr;
        mediaType->cbFormat = 0;
    }
}

HRESULT CFormatConverter::GetTargetMediaType(const AM_MEDIA_TYPE* source, uint32_t n, BOOL videoInfo2,
                                             AM_MEDIA_TYPE* output) const {
    FormatIndex target = FormatIndex::kNone;
    // GetTarget takes a signed position, so an `n` above the int32_t maximum is refused before the
    // cast could make it negative. Whatever error GetTarget reports, the caller sees E_INVALIDARG.
    if (!output || n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        FAILED(GetTarget(IndexFromMediaType(source), static_cast<int32_t>(n), &target))) {
        return E_INVALIDARG;
    }
    return BuildTargetMediaType(source, target, output, videoInfo2);
}

// The source must be bottom-up, while the target may have either sign. The target may be wider but
// not narrower, and the row counts must match: 640 x 480 fits 704 x -480, but not 640 x 482. Both
// pointers are tested before their fields are read.
bool CFormatConverter::CanConvertMediaTypes(const AM_MEDIA_TYPE* source, const AM_MEDIA_TYPE* target) const {
    const BITMAPINFOHEADER* from = HeaderOf(source);
    const BITMAPINFOHEADER* to = HeaderOf(target);
    return CanConvert(IndexFromMediaType(source), IndexFromMediaType(target)) && from && to && from->biHeight >= 0 &&
           to->biWidth >= from->biWidth && std::abs(int64_t{to->biHeight}) == from->biHeight;
}

HRESULT CFormatConverter::ConvertMediaTypes(const uint8_t* src, int32_t srcSize, const AM_MEDIA_TYPE* sourceType,
                                            uint8_t* dst, int32_t dstSize, const AM_MEDIA_TYPE* targetType) {
    // This check also guarantees that both headers exist, which the two dereferences below depend
    // on.
    if (!CanConvertMediaTypes(sourceType, targetType)) {
        return E_INVALIDARG;
    }
    const BITMAPINFOHEADER& from = *HeaderOf(sourceType);
    const BITMAPINFOHEADER& to = *HeaderOf(targetType);
    // The strides are worked out from bit count and width, so both buffers must use DIB row
    // spacing. The target height keeps its sign.
    return Convert(src, srcSize, from.biWidth, from.biHeight,
                   static_cast<int32_t>(DibStride(from.biBitCount, from.biWidth)), IndexFromMediaType(sourceType), dst,
                   dstSize, to.biWidth, to.biHeight, static_cast<int32_t>(DibStride(to.biBitCount, to.biWidth)),
                   IndexFromMediaType(targetType));
}
