/*
 * Sets exposure and gain on a capture filter, and prints its control properties and frame rates.
 * The two control interfaces have calls of the same shape, so the helpers are templates over the
 * interface, and two tables pair property numbers with printed names. Printing notes a missing
 * interface and skips a property without a range, whereas setting throws a CaptureError, with the
 * range the device takes where it gives one.
 */
#include "tools/capture/devicecontrols.h"

#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "common/uniquehandle.h"
#include "platform/dshow/mediatypes.h"
#include "tools/capture/errortext.h"
#include "tools/capture/pinformats.h"
#include "tools/capture/subtypenames.h"
#include "tools/capture/videoformat.h"

using Microsoft::WRL::ComPtr;

namespace {

struct Property {
    LONG number;
    const wchar_t* name;
    // Printed straight after the current value, so a unit brings its own leading space. Exposure
    // is a power of two: -3 means 1/8 s.
    const wchar_t* unit = L"";
};

// These numbers are for IAMCameraControl alone. Both interfaces number their properties from 0, so
// pairing a table with the other interface would compile and print values under the wrong names.
const Property kCameraProperties[] = {
    {CameraControl_Pan, L"Pan"},
    {CameraControl_Tilt, L"Tilt"},
    {CameraControl_Roll, L"Roll"},
    {CameraControl_Zoom, L"Zoom"},
    {CameraControl_Exposure, L"Exposure", L" (log2 seconds)"},
    {CameraControl_Iris, L"Iris"},
    {CameraControl_Focus, L"Focus"},
};

const Property kVideoProperties[] = {
    {VideoProcAmp_Brightness, L"Brightness"},
    {VideoProcAmp_Contrast, L"Contrast"},
    {VideoProcAmp_Hue, L"Hue"},
    {VideoProcAmp_Saturation, L"Saturation"},
    {VideoProcAmp_Sharpness, L"Sharpness"},
    {VideoProcAmp_Gamma, L"Gamma"},
    {VideoProcAmp_ColorEnable, L"ColorEnable"},
    {VideoProcAmp_WhiteBalance, L"WhiteBalance"},
    {VideoProcAmp_BacklightCompensation, L"BacklightCompensation"},
    {VideoProcAmp_Gain, L"Gain"},
};

struct Range {
    LONG minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
};

// IAMCameraControl and IAMVideoProcAmp have the same three calls; their flags share values too.
template <class Control>
std::optional<Range> RangeOf(Control* control, LONG property) {
    Range range;
    // A failure is taken to mean that the device lacks the property: PrintProperties skips it, and
    // SetProperty words its error accordingly.
    if (FAILED(control->GetRange(property, &range.minimum, &range.maximum, &range.step, &range.defaultValue,
                                 &range.flags))) {
        return std::nullopt;
    }
    return range;
}

// The two bits are tested separately: a property that allows both modes gives ", automatic,
// manual", one with neither gives an empty text.
std::wstring FlagsText(LONG flags) {
    std::wstring text;
    if (flags & CameraControl_Flags_Auto)
        text += L", automatic";
    if (flags & CameraControl_Flags_Manual)
        text += L", manual";
    return text;
}

template <class Control, size_t Count>
void PrintProperties(Control* control, const wchar_t* title, const Property (&properties)[Count]) {
    wprintf(L"  %ls:\n", title);
    if (!control) {
        wprintf(L"    (the device has no such interface)\n");
        return;
    }
    bool any = false;
    for (const Property& property : properties) {
        const std::optional<Range> range = RangeOf(control, property.number);
        if (!range)
            continue;
        any = true;
        LONG current = 0, flags = 0;
        const bool read = SUCCEEDED(control->Get(property.number, &current, &flags));
        wprintf(L"    %ls: %ld to %ld, step %ld, default %ld, current ", property.name, range->minimum, range->maximum,
                range->step, range->defaultValue);
        if (read) {
            wprintf(L"%ld", current);
        } else {
            wprintf(L"unreadable");
        }
        // These flags come from GetRange, so they tell which modes the property can take, not
        // which one is in force.
        wprintf(L"%ls%ls\n", property.unit, FlagsText(range->flags).c_str());
    }
    if (!any)
        wprintf(L"    (none)\n");
}

void PrintFrameRates(IBaseFilter* filter, IPin* capturePin) {
    ComPtr<IAMVideoControl> video;
    ComPtr<IAMStreamConfig> config;
    if (FAILED(filter->QueryInterface(IID_PPV_ARGS(&video)))) {
        wprintf(L"  frame rates: (the device has no IAMVideoControl)\n");
        return;
    }
    AM_MEDIA_TYPE* current = nullptr;
    std::optional<VideoFormat> format;
    // Each call is made only if the one before succeeded, so having a format also means that
    // config is set for the loop below. GetFormat hands the media type over to the caller, hence
    // the delete once it is read.
    if (SUCCEEDED(capturePin->QueryInterface(IID_PPV_ARGS(&config))) && SUCCEEDED(config->GetFormat(&current)) &&
        current) {
        format = ReadVideoFormat(*current);
        DeleteMediaType(current);
    }
    if (!format) {
        wprintf(L"  frame rates: (the pin does not say its format)\n");
        return;
    }
    wprintf(L"  frame rates of %ls %ldx%ld (IAMVideoControl):\n", SubtypeName(format->subtype).c_str(), format->Width(),
            format->Height());
    // GetFrameRateList wants the index of a capability, so the one with the current subtype and
    // size is looked up. Only the first match is asked; the loop returns after it.
    for (const StreamCapability& capability : StreamCapabilities(config.Get())) {
        const std::optional<VideoFormat> offered = ReadVideoFormat(capability.mediaType);
        if (!offered || offered->subtype != format->subtype || offered->Width() != format->Width() ||
            offered->Height() != format->Height()) {
            continue;
        }
        LONG count = 0;
        LONGLONG* rates = nullptr;
        const HRESULT hr = video->GetFrameRateList(capturePin, capability.index,
                                                   SIZE{format->Width(), format->Height()}, &count, &rates);
        // The list is allocated by the device and freed by the caller. It is owned before the
        // checks, so that the early return releases it too.
        const UniqueTaskMem<LONGLONG> owned(rates);
        if (FAILED(hr) || !rates) {
            wprintf(L"    (not listed: %ls)\n", HResultText(hr).c_str());
            return;
        }
        for (LONG i = 0; i < count; ++i) {
            // The entries are frame intervals in units of 100 ns: 333333 prints as 30.00 and
            // 400000 as 25.00. Zero or less prints as 0.00 instead of being divided by.
            wprintf(L"    %.2f frames/s\n", rates[i] > 0 ? 1e7 / double(rates[i]) : 0.0);
        }
        if (count == 0)
            wprintf(L"    (none)\n");
        return;
    }
    wprintf(L"    (the current format is none of the pin's capabilities)\n");
}

// Sets one property, or throws what the user needs to know.
template <class Control>
void SetProperty(IBaseFilter* filter, const std::wstring& deviceName, LONG property, LONG value, const wchar_t* what,
                 const wchar_t* interfaceName) {
    ComPtr<Control> control;
    if (FAILED(filter->QueryInterface(IID_PPV_ARGS(&control)))) {
        throw CaptureError(L"the device \"" + deviceName + L"\" has no " + what + L" control (" + interfaceName + L")");
    }
    // The manual flag takes the property out of automatic control. Its value is the same for
    // IAMVideoProcAmp, so one constant serves both interfaces.
    const HRESULT hr = control->Set(property, value, CameraControl_Flags_Manual);
    if (SUCCEEDED(hr))
        return;
    const std::wstring refused = what + std::wstring(L" ") + std::to_wstring(value);
    // The range is asked for only after a refusal, to explain it: 20 against a range of -13 to 0
    // reads "refused exposure 20 (it takes -13 to 0)". Without a range the property is reported as
    // missing.
    if (const std::optional<Range> r = RangeOf(control.Get(), property)) {
        throw CaptureError(L"the device \"" + deviceName + L"\" refused " + refused + L" (it takes " +
                           std::to_wstring(r->minimum) + L" to " + std::to_wstring(r->maximum) + L"): " +
                           HResultText(hr));
    }
    throw CaptureError(L"the device \"" + deviceName + L"\" has no " + what + L" control (" + interfaceName +
                       L" gives no range and refused " + refused + L": " + HResultText(hr) + L")");
}

}  // namespace

// An option that is not set leaves its property untouched. Exposure goes first, so it stays set
// when the gain then throws.
void ApplyControls(IBaseFilter* filter, const std::wstring& deviceName, const CaptureOptions& options) {
    if (options.exposure) {
        SetProperty<IAMCameraControl>(filter, deviceName, CameraControl_Exposure, *options.exposure, L"exposure",
                                      L"IAMCameraControl");
    }
    if (options.gain) {
        SetProperty<IAMVideoProcAmp>(filter, deviceName, VideoProcAmp_Gain, *options.gain, L"gain", L"IAMVideoProcAmp");
    }
}

void PrintControls(IBaseFilter* filter, IPin* capturePin, const std::wstring& deviceName, const std::wstring& camera) {
    wprintf(L"Controls of \"%ls\"%ls%ls:\n", deviceName.c_str(), camera.empty() ? L"" : L", camera ", camera.c_str());
    ComPtr<IAMCameraControl> cameraControl;
    // A failed query leaves the pointer null, which PrintProperties reports as a missing
    // interface.
    filter->QueryInterface(IID_PPV_ARGS(&cameraControl));
    PrintProperties(cameraControl.Get(), L"camera control (IAMCameraControl), Exposure for --exposure",
                    kCameraProperties);
    ComPtr<IAMVideoProcAmp> videoControl;
    filter->QueryInterface(IID_PPV_ARGS(&videoControl));
    PrintProperties(videoControl.Get(), L"video processing (IAMVideoProcAmp), Gain for --gain", kVideoProperties);
    PrintFrameRates(filter, capturePin);
}
