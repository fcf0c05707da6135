/*
 * Builds the media type a user asked for and sets it on the capture pin. ApplyFormatRequest
 * gathers the device's video types, picks the closest one as a base, overwrites its size and frame
 * interval and hands it to SetFormat. Starting from a type the device listed keeps the fields the
 * request says nothing about. The base must be copied and its size fields updated together, since
 * the image size and sample size are derived from width, height and bit depth.
 */
#include "tools/capture/formatrequest.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <wrl/client.h>

#include <cmath>
#include <cwchar>
#include <vector>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tools/capture/errortext.h"
#include "tools/capture/pinformats.h"
#include "tools/capture/subtypenames.h"
#include "tools/capture/videoformat.h"

using Microsoft::WRL::ComPtr;

namespace {

// The sign of biHeight only gives the row order, so it is dropped. Rows are computed in 64 bits:
// RGB24 at width 641 has 15384 bits, which is 1923 bytes, padded to 1924; YUY2 at width 640 has
// 10240 bits, which is 1280 bytes without padding.
DWORD ImageSize(const BITMAPINFOHEADER& header) {
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const ULONGLONG bitsPerRow = ULONGLONG(header.biWidth) * header.biBitCount;
    // DIB rows are padded to 32 bits; packed and planar YUV rows are not.
    const ULONGLONG bytesPerRow = header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS
                                      ? (bitsPerRow + 31) / 32 * 4
                                      : bitsPerRow / 8;
    return static_cast<DWORD>(bytesPerRow * height);
}

// Whatever is not FORMAT_VideoInfo is read as VIDEOINFOHEADER2, so the type must hold one of these
// two blocks. The pointer leads into the type's own format block and is valid only while that
// block stays in place.
REFERENCE_TIME* FrameIntervalOf(AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo) {
        return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
}

// Empty rectangles stand for the whole frame, whatever its size.
void ClearRectangles(AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo) {
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
        info->rcSource = info->rcTarget = RECT{};
    } else {
        auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
        info->rcSource = info->rcTarget = RECT{};
    }
}

// The device's types: what the pin offers, then its capabilities, video ones only.
std::vector<CMediaType> CandidateTypes(IPin* pin, IAMStreamConfig* config) {
    std::vector<CMediaType> candidates;
    // Offered types go in first, so they win over capabilities that match the request equally
    // well.
    for (CMediaType& type : OfferedMediaTypes(pin)) {
        if (ReadVideoFormat(type))
            candidates.push_back(std::move(type));
    }
    for (StreamCapability& capability : StreamCapabilities(config)) {
        if (ReadVideoFormat(capability.mediaType))
            candidates.push_back(std::move(capability.mediaType));
    }
    return candidates;
}

// A type of the requested subtype, at the requested size when the device lists one.
const CMediaType& ChooseBaseType(const std::vector<CMediaType>& candidates, const FormatRequest& request) {
    // The first candidate that passes the subtype test, kept in case none has the requested size.
    // ApplyFormatRequest then writes the size into its copy.
    const CMediaType* sameSubtype = nullptr;
    std::wstring offered;
    for (const CMediaType& type : candidates) {
        const VideoFormat format = *ReadVideoFormat(type);
        const std::wstring name = SubtypeName(type.subtype);
        if (offered.find(name) == std::wstring::npos)
            offered += (offered.empty() ? L"" : L", ") + name;
        if (request.subtype && type.subtype != *request.subtype)
            continue;
        // Without a requested size the first candidate of the subtype is taken as it is.
        if (!request.size || (format.Width() == request.size->width && format.Height() == request.size->height)) {
            return type;
        }
        if (!sameSubtype)
            sameSubtype = &type;
    }
    if (sameSubtype)
        return *sameSubtype;
    if (candidates.empty())
        throw CaptureError(L"format refused: the device offers no video format");
    // Without a requested subtype the first candidate would have been returned by now, so
    // request.subtype holds a value here.
    throw CaptureError(L"format refused: the device offers no " + SubtypeName(*request.subtype) +
                       L" format (it offers " + offered + L")");
}

}  // namespace

std::wstring FormatRequest::Describe() const {
    std::wstring text = subtype ? SubtypeName(*subtype) : L"";
    wchar_t part[64];
    if (size) {
        // The separator is written only when a part precedes it: a size alone gives "640x400",
        // without a leading space.
        swprintf(part, ARRAYSIZE(part), L"%ls%ldx%ld", text.empty() ? L"" : L" ", size->width, size->height);
        text += part;
    }
    if (frameRate) {
        swprintf(part, ARRAYSIZE(part), L"%ls%.2f frames/s", text.empty() ? L"" : L" at ", *frameRate);
        text += part;
    }
    return text;
}

void ApplyFormatRequest(IPin* capturePin, const FormatRequest& request) {
    if (request.Empty())
        return;
    ComPtr<IAMStreamConfig> config;
    if (FAILED(capturePin->QueryInterface(IID_PPV_ARGS(&config)))) {
        // A request for a subtype alone is left to the recording sink; a size or rate has no other
        // way to reach the device.
        if (!request.size && !request.frameRate)
            return;
        throw CaptureError(
            L"format refused: the device cannot be set to a size or frame rate "
            L"(its pin has no IAMStreamConfig)");
    }

    // The chosen type is a reference into a temporary vector, so it has to be copied within this
    // statement.
    CMediaType type = ChooseBaseType(CandidateTypes(capturePin, config.Get()), request);
    BITMAPINFOHEADER* header = BitmapHeaderOf(type);
    if (request.size) {
        header->biWidth = request.size->width;
        // The base type's sign is kept, so a top-down format stays top-down at the new size.
        header->biHeight = header->biHeight < 0 ? -request.size->height : request.size->height;
        // Needs the new width and height, so it comes after both.
        header->biSizeImage = ImageSize(*header);
        type.lSampleSize = header->biSizeImage;
        ClearRectangles(type);
    }
    // The interval counts units of 100 ns: 30 frames/s gives 10000000 / 30, rounded to 333333.
    if (request.frameRate)
        *FrameIntervalOf(type) = std::llround(1e7 / *request.frameRate);

    // Size and rate were not compared with the capability ranges; the device decides about them
    // here.
    const HRESULT hr = config->SetFormat(&type);
    if (FAILED(hr)) {
        throw CaptureError(L"format refused: the device does not accept " + DescribeFormat(*ReadVideoFormat(type)) +
                           L" (--formats lists what it "
                           L"offers): " +
                           HResultText(hr));
    }
}
