/*
 * Prints the device list and the format list to standard output. PrintDevices opens each device in
 * turn and, where it supports camera selection, lets PrintCameras add its cameras. PrintFormats
 * works on one opened filter: it finds the capture pin, reads the offered types, then prints the
 * current format, the capabilities and finally the types read at the start. That order matters,
 * because telling the capabilities apart changes the device's state.
 */
#include "tools/capture/listings.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <wrl/client.h>

#include <cstdio>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/cameras.h"
#include "tools/capture/capabilityorigin.h"
#include "tools/capture/errortext.h"
#include "tools/capture/pinformats.h"
#include "tools/capture/sourcepins.h"
#include "tools/capture/subtypenames.h"
#include "tools/capture/videoformat.h"

using Microsoft::WRL::ComPtr;

namespace {

// Whether a camera was marked as the open one.
bool PrintCameras(IQuorinGenICamSource* source) {
    const std::vector<CameraEntry> cameras = ListCameras(source);
    if (cameras.empty()) {
        wprintf(L"      (no camera found)\n");
        return false;
    }
    const std::optional<std::wstring> selected = SelectedCamera(source);
    for (size_t i = 0; i < cameras.size(); ++i) {
        // Comparing with an empty optional is false, so no camera gets the asterisk when none is
        // selected.
        wprintf(L"    %c camera %zu: %ls  [%ls]\n", selected == cameras[i].identifier ? L'*' : L' ', i,
                cameras[i].friendlyName.c_str(), cameras[i].identifier.c_str());
    }
    return selected.has_value();
}

// Any other format type is named VIDEOINFOHEADER, so this is for types that ReadVideoFormat has
// accepted.
const wchar_t* HeaderName(const GUID& formatType) {
    return formatType == FORMAT_VideoInfo2 ? L"VIDEOINFOHEADER2" : L"VIDEOINFOHEADER";
}

}  // namespace

void PrintDevices(const std::vector<CaptureDevice>& devices) {
    if (devices.empty()) {
        wprintf(L"No video capture device is installed.\n");
        return;
    }
    wprintf(L"Video capture devices:\n");
    // Remembers whether any device had a selected camera, so that the legend is printed only when
    // it has something to explain.
    bool marked = false;
    for (size_t i = 0; i < devices.size(); ++i) {
        wprintf(L"  %zu: %ls\n", i, devices[i].name.c_str());
        // A device that cannot be opened is listed all the same: the listing is for finding out.
        try {
            const ComPtr<IBaseFilter> filter = CreateDeviceFilter(devices[i]);
            if (const ComPtr<IQuorinGenICamSource> source = CameraSelection(filter.Get())) {
                // With |= a mark from an earlier device is kept and PrintCameras still runs; a
                // short-circuiting || would skip the cameras of later devices.
                marked |= PrintCameras(source.Get());
            }
        } catch (const CaptureError& error) {
            // The reason takes the place of the cameras and the loop goes on with the next device.
            // Other exceptions, such as std::bad_alloc, end the listing.
            wprintf(L"      (%ls)\n", error.Message().c_str());
        }
    }
    if (marked)
        wprintf(L"(* marks the camera a device opens by itself)\n");
}

void PrintFormats(IBaseFilter* filter, const std::wstring& deviceName, const std::wstring& camera) {
    const ComPtr<IPin> pin = FindCapturePin(filter);
    if (!pin)
        throw CaptureError(L"the device \"" + deviceName + L"\" has no output pin");
    // The ", camera " part is left out when there is no camera name.
    wprintf(L"Formats of \"%ls\"%ls%ls:\n", deviceName.c_str(), camera.empty() ? L"" : L", camera ", camera.c_str());
    // Read before the capabilities are told apart: choosing each of them once with SetFormat is a
    // choice the device remembers in what it offers first.
    const std::vector<CMediaType> types = OfferedMediaTypes(pin.Get());

    ComPtr<IAMStreamConfig> config;
    if (SUCCEEDED(pin.As(&config))) {
        AM_MEDIA_TYPE* current = nullptr;
        if (SUCCEEDED(config->GetFormat(&current)) && current) {
            if (const std::optional<VideoFormat> format = ReadVideoFormat(*current)) {
                wprintf(L"  current format: %ls\n", DescribeFormat(*format).c_str());
            }
            // GetFormat allocates the type for its caller, so both the structure and its format
            // block are released here, whether or not it was a video format.
            DeleteMediaType(current);
        }
        const std::vector<StreamCapability> capabilities = StreamCapabilities(config.Get());
        // The flags are read with the same index as the capabilities, so the two lists must keep
        // the same order and length.
        const std::vector<bool> converted = ConvertedCapabilities(config.Get(), capabilities);
        wprintf(
            L"  capabilities (IAMStreamConfig), for --subtype, --size and --fps\n"
            L"  (camera: the camera's own format; converted: made from another one by the device):\n");
        for (size_t i = 0; i < capabilities.size(); ++i) {
            const std::optional<VideoFormat> format = ReadVideoFormat(capabilities[i].mediaType);
            // Entries that are not video are skipped but still use up their number, so the printed
            // position remains the index in the capability list.
            if (!format)
                continue;
            const VIDEO_STREAM_CONFIG_CAPS& caps = capabilities[i].caps;
            wchar_t sizes[80];
            // A difference in either dimension makes the entry a range; otherwise the size comes
            // from the entry's media type.
            if (caps.MinOutputSize.cx != caps.MaxOutputSize.cx || caps.MinOutputSize.cy != caps.MaxOutputSize.cy) {
                // An entry spanning the device's size grid: any size from the smallest to the
                // largest in its steps.
                swprintf(sizes, ARRAYSIZE(sizes), L"%ldx%ld to %ldx%ld in steps of %dx%d", caps.MinOutputSize.cx,
                         caps.MinOutputSize.cy, caps.MaxOutputSize.cx, caps.MaxOutputSize.cy, caps.OutputGranularityX,
                         caps.OutputGranularityY);
            } else {
                swprintf(sizes, ARRAYSIZE(sizes), L"%ldx%ld", format->Width(), format->Height());
            }
            // The longest interval is the lowest rate, hence the swapped order: intervals from
            // 333333 to 2000000 print as "5.00 to 30.00 frames/s". An interval of 0 prints as 0.00
            // instead of being divided by.
            wprintf(L"    %3zu: %-9ls %ls %ls, %.2f to %.2f frames/s\n", i, converted[i] ? L"converted" : L"camera",
                    SubtypeName(format->subtype).c_str(), sizes,
                    caps.MaxFrameInterval > 0 ? 1e7 / caps.MaxFrameInterval : 0.0,
                    caps.MinFrameInterval > 0 ? 1e7 / caps.MinFrameInterval : 0.0);
        }
        if (capabilities.empty())
            wprintf(L"    (none)\n");
    } else {
        wprintf(L"  (the pin has no IAMStreamConfig: its format cannot be chosen)\n");
    }

    // Printed for pins without IAMStreamConfig too, since these types come from the pin itself.
    wprintf(L"  media types the pin offers:\n");
    for (size_t i = 0; i < types.size(); ++i) {
        if (const std::optional<VideoFormat> format = ReadVideoFormat(types[i])) {
            wprintf(L"    %3zu: %ls, %u bits per pixel, %ls\n", i, DescribeFormat(*format).c_str(),
                    format->header.biBitCount, HeaderName(types[i].formattype));
        } else {
            // A type that ReadVideoFormat cannot read has no size or bit depth to show, so only
            // its subtype is named.
            wprintf(L"    %3zu: %ls (not a video format)\n", i, SubtypeName(types[i].subtype).c_str());
        }
    }
    if (types.empty())
        wprintf(L"    (none)\n");
}
