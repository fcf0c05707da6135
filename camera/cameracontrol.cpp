#include "camera/cameracontrol.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "camera/nodeaccess.h"
#include "common/comerror.h"

namespace {

constexpr double MicrosecondsPerSecond = 1000000.0;

// The exponent of two of an exposure in microseconds, not yet cut to an integer.
double SecondsExponent(double microseconds)
{
    return std::log2(microseconds / MicrosecondsPerSecond);
}

// Toward zero, and within LONG for cameras with odd ranges (a minimum of 0 gives -infinity).
LONG CutToLong(double value)
{
    if (std::isnan(value))
        return 0;
    return LONG(std::clamp(value, double(LONG_MIN), double(LONG_MAX)));
}

double MicrosecondsOfExponent(LONG exponent)
{
    return std::ldexp(MicrosecondsPerSecond, int(exponent));
}

}  // namespace

STDMETHODIMP CAMCameraControl::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMCameraControl)
        return GetInterface(static_cast<IAMCameraControl*>(this), ppv);
    return CDeviceControl::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAMCameraControl::GetExposureRange(LONG* minimum, LONG* maximum)
{
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        double value = 0, lowest = 0, highest = 0;
        if (GetNodeFloat(nodeMap, "ExposureTimeAbs", &value, &lowest, &highest) != S_OK)
            return E_FAIL;
        // Whole exponents inside the camera's range.
        LONG low = CutToLong(SecondsExponent(lowest));
        if (low > 0)
            ++low;
        LONG high = CutToLong(SecondsExponent(highest));
        if (high < 0)
            --high;
        const double current = std::clamp(SecondsExponent(value), double(low), double(high));
        if (SetNodeFloat(nodeMap, "ExposureTimeAbs", MicrosecondsOfExponent(CutToLong(current))) != S_OK) {
            *minimum = 0;
            *maximum = 0;
            return E_FAIL;
        }
        *minimum = low;
        *maximum = high;
        return S_OK;
    });
}

HRESULT CAMCameraControl::GetExposure(LONG* value)
{
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        double microseconds = 0;
        if (GetNodeFloat(nodeMap, "ExposureTimeAbs", &microseconds) != S_OK)
            return E_FAIL;
        *value = CutToLong(SecondsExponent(microseconds));
        return S_OK;
    });
}

HRESULT CAMCameraControl::SetExposure(LONG value)
{
    // No range check here: the camera refuses what it cannot take.
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        return SetNodeFloat(nodeMap, "ExposureTimeAbs", MicrosecondsOfExponent(value)) == S_OK ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CAMCameraControl::GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step,
                                        LONG* defaultValue, LONG* flags)
{
    if (!minimum || !maximum || !step || !defaultValue || !flags)
        return E_POINTER;
    return ComBoundary([&] {
        if (property != CameraControl_Exposure)
            return E_NOTIMPL;
        if (SelectEnumEntry("ExposureMode", "Timed") != S_OK || GetExposureRange(minimum, maximum) != S_OK ||
            GetExposure(defaultValue) != S_OK)
            return E_NOTIMPL;
        *step = 1;
        // Neither automatic nor manual is announced.
        *flags = 0;
        return S_OK;
    });
}

STDMETHODIMP CAMCameraControl::Set(LONG property, LONG value, LONG)
{
    return ComBoundary([&] {
        return property == CameraControl_Exposure ? SetExposure(value) : E_NOTIMPL;
    });
}

STDMETHODIMP CAMCameraControl::Get(LONG property, LONG* value, LONG* flags)
{
    if (!value || !flags)
        return E_POINTER;
    return ComBoundary([&] {
        return property == CameraControl_Exposure ? GetExposure(value) : E_NOTIMPL;
    });
}
