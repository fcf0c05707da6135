#include "camera/videoprocamp.h"

#include <algorithm>
#include <climits>

#include "camera/nodeaccess.h"
#include "common/comerror.h"

namespace {

bool IsGain(LONG property)
{
    return property == VideoProcAmp_Brightness || property == VideoProcAmp_Gain;
}

LONG SaturateToLong(int64_t value)
{
    return LONG(std::clamp<int64_t>(value, LONG_MIN, LONG_MAX));
}

}  // namespace

STDMETHODIMP CAMVideoProcAmp::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMVideoProcAmp)
        return GetInterface(static_cast<IAMVideoProcAmp*>(this), ppv);
    return CDeviceControl::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAMVideoProcAmp::GetGainRange(LONG* minimum, LONG* maximum)
{
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        int64_t value = 0, lowest = 0, highest = 0, increment = 0;
        const bool read = GetNodeInteger(nodeMap, "GainRaw", &value, &lowest, &highest, &increment) == S_OK;
        *minimum = read ? SaturateToLong(lowest) : 0;
        *maximum = read ? SaturateToLong(highest) : 0;
        return read ? S_OK : E_FAIL;
    });
}

HRESULT CAMVideoProcAmp::GetGain(LONG* value)
{
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        int64_t gain = 0;
        const bool read = GetNodeInteger(nodeMap, "GainRaw", &gain) == S_OK;
        *value = read ? SaturateToLong(gain) : 0;
        return read ? S_OK : E_FAIL;
    });
}

HRESULT CAMVideoProcAmp::SetGain(LONG value)
{
    return WithNodeMap([&](GenApi::INodeMap* nodeMap) {
        return SetNodeInteger(nodeMap, "GainRaw", value) == S_OK ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CAMVideoProcAmp::GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step,
                                       LONG* defaultValue, LONG* flags)
{
    if (!minimum || !maximum || !step || !defaultValue || !flags)
        return E_POINTER;
    if (!IsGain(property))
        return E_NOTIMPL;
    return ComBoundary([&] {
        if (SelectEnumEntry("GainSelector", "All") != S_OK || GetGainRange(minimum, maximum) != S_OK || GetGain(defaultValue) != S_OK)
            return E_NOTIMPL;
        *step = 1;
        // Neither automatic nor manual is announced.
        *flags = 0;
        return S_OK;
    });
}

STDMETHODIMP CAMVideoProcAmp::Set(LONG property, LONG value, LONG)
{
    return ComBoundary([&] {
        return IsGain(property) ? SetGain(value) : E_NOTIMPL;
    });
}

STDMETHODIMP CAMVideoProcAmp::Get(LONG property, LONG* value, LONG* flags)
{
    if (!value || !flags)
        return E_POINTER;
    return ComBoundary([&] {
        return IsGain(property) ? GetGain(value) : E_NOTIMPL;
    });
}
