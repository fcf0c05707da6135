// IAMVideoControl: hosts switch the camera between free run and trigger mode, fire software
// triggers, and read frame rates as times per frame in 100 ns units. The pin argument selects
// nothing except in GetCurrentActualFrameRate.
#include <windows.h>
#include <strmif.h>

#include <iterator>
#include <mutex>

#include "common/comerror.h"
#include "filter/sourcefilter.h"
#include "platform/dshow/autolock.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"

namespace {

constexpr LONG kExternalTrigger = VideoControlFlag_ExternalTriggerEnable;
constexpr LONG kSoftwareTrigger = VideoControlFlag_Trigger;
// GetCurrentActualFrameRate before the first frame.
constexpr LONGLONG kNoFrameYet = 1000000000;
constexpr double kUnitsPerSecond = 1e7;
// Offered in frame-rate lists up to the format's highest rate, ascending.
constexpr double kStandardRates[] = {1.875, 3.75, 7.5, 15, 24, 25, 29.97, 30, 50, 59.94, 60, 100, 200, 500};

LONGLONG TimePerFrame(double rate) {
    return static_cast<LONGLONG>(1000 / rate * 10000);
}

// AvgTimePerFrame of a capability: the format's highest frame rate at that size.
HRESULT CapabilityTimePerFrame(CFormatNegotiator& negotiator, LONG index, REFERENCE_TIME* timePerFrame) {
    CMediaType type;
    const HRESULT hr = negotiator.CapabilityTypeAt(index, &type);
    if (FAILED(hr))
        return hr;
    if (!BitmapHeaderOf(type))
        return E_FAIL;
    *timePerFrame = AvgTimePerFrameOf(type);
    return S_OK;
}

}  // namespace

STDMETHODIMP CQuorinGenICamSourceFilter::GetCaps(IPin* pin, LONG* flags) {
    if (!pin || !flags)
        return E_POINTER;
    return ComBoundary([&] {
        *flags = kExternalTrigger | kSoftwareTrigger;
        return S_OK;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::SetMode(IPin* pin, LONG mode) {
    if (!pin)
        return E_POINTER;
    return ComBoundary([&] {
        const bool external = (mode & kExternalTrigger) != 0;
        // The filter lock first (the lock order), and so no state change comes between reading the
        // state and switching the pin.
        const CAutoLock state(FilterLock());
        const std::lock_guard access(m_cameraAccessLock);

        HRESULT hr = S_OK;
        if (!IsActive() || !m_pCapturePin->IsConnected()) {
            hr = m_camera.SetTriggerMode(external ? 1 : 0);
        } else if (external != m_camera.IsTriggerModeOn()) {
            // Cameras take TriggerMode while they do not acquire: the streaming capture pin stops for the
            // switch and starts again, delivering triggered frames or free-running ones. The acquisition
            // stays prepared; the preview pin is not touched.
            const HRESULT stopped = m_pCapturePin->Inactive();
            hr = m_camera.SetTriggerMode(external ? 1 : 0);
            const HRESULT started = m_pCapturePin->Active();
            if (SUCCEEDED(hr))
                hr = FAILED(stopped) ? stopped : started;
        }
        if (FAILED(hr))
            return hr;

        if (mode & kSoftwareTrigger) {
            if (!m_camera.IsTriggerModeOn())
                return E_UNEXPECTED;
            // A trigger the camera refuses is logged by the camera; the interface reports only the mode.
            m_camera.ExecuteSoftwareTrigger();
        }
        return S_OK;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetMode(IPin* pin, LONG* mode) {
    if (!pin || !mode)
        return E_POINTER;
    return ComBoundary([&] {
        const std::lock_guard access(m_cameraAccessLock);
        *mode = m_camera.IsTriggerModeOn() ? kExternalTrigger : 0;
        return S_OK;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetCurrentActualFrameRate(IPin* pin, LONGLONG* timePerFrame) {
    if (!pin || !timePerFrame)
        return E_POINTER;
    return ComBoundary([&] {
        CQuorinGenICamOutputPin* own = nullptr;
        if (pin == static_cast<IPin*>(m_pCapturePin.get()))
            own = m_pCapturePin.get();
        if (pin == static_cast<IPin*>(m_pPreviewPin.get()))
            own = m_pPreviewPin.get();
        if (!own)
            return E_INVALIDARG;
        const double rate = own->AverageFrameRate();
        *timePerFrame = rate == 0 ? kNoFrameYet : TimePerFrame(rate);
        return S_OK;
    });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetMaxAvailableFrameRate(IPin* pin, LONG index, SIZE, LONGLONG* timePerFrame) {
    if (!pin || !timePerFrame)
        return E_POINTER;
    return ComBoundary([&] { return CapabilityTimePerFrame(*m_negotiator, index, timePerFrame); });
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetFrameRateList(IPin* pin, LONG index, SIZE, LONG* count,
                                                          LONGLONG** timesPerFrame) {
    if (!pin || !count || !timesPerFrame)
        return E_POINTER;
    return ComBoundary([&] {
        *count = 0;
        *timesPerFrame = nullptr;
        REFERENCE_TIME highest = 0;
        const HRESULT hr = CapabilityTimePerFrame(*m_negotiator, index, &highest);
        if (FAILED(hr))
            return hr;

        // Every standard rate up to the highest, then the highest itself. A time per frame of 0 (a
        // rate beyond ten million frames per second rounds to it) is DirectShow's "unknown": such a
        // format offers every standard rate and no entry of its own.
        LONG standard = 0;
        while (standard < LONG(std::size(kStandardRates)) &&
               (highest == 0 || kStandardRates[standard] * double(highest) <= kUnitsPerSecond)) {
            ++standard;
        }
        const LONG entries = standard + (highest > 0 ? 1 : 0);
        auto* list = static_cast<LONGLONG*>(CoTaskMemAlloc(entries * sizeof(LONGLONG)));
        if (!list)
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < standard; ++i)
            list[i] = TimePerFrame(kStandardRates[i]);
        if (highest > 0)
            list[standard] = highest;
        *count = entries;
        *timesPerFrame = list;
        return S_OK;
    });
}
