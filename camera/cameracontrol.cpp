#include "camera/cameracontrol.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "camera/nodeaccess.h"

namespace {

constexpr double kMicrosecondsPerSecond = 1000000.0;

// The exponent of two of an exposure in microseconds, not yet cut to an integer.
double SecondsExponent(double microseconds) {
    return std::log2(microseconds / kMicrosecondsPerSecond);
}

// Toward zero, and within LONG for cameras with odd ranges (a minimum of 0 gives -infinity).
LONG CutToLong(double value) {
    if (std::isnan(value))
        return 0;
    return LONG(std::clamp(value, double(LONG_MIN), double(LONG_MAX)));
}

double MicrosecondsOfExponent(LONG exponent) {
    return std::ldexp(kMicrosecondsPerSecond, int(exponent));
}

}  // namespace

HRESULT CAMCameraControl::GetControlRange(LONG* minimum, LONG* maximum) {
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

HRESULT CAMCameraControl::GetControl(LONG* value) {
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        double microseconds = 0;
        if (GetNodeFloat(nodeMap, "ExposureTimeAbs", &microseconds) != S_OK)
            return E_FAIL;
        *value = CutToLong(SecondsExponent(microseconds));
        return S_OK;
    });
}

HRESULT CAMCameraControl::SetControl(LONG value) {
    // No range check here: the camera refuses what it cannot take.
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        return SetNodeFloat(nodeMap, "ExposureTimeAbs", MicrosecondsOfExponent(value)) == S_OK ? S_OK : E_FAIL;
    });
}
