// CQuorinGenICamSourceFilter: the source filter every registered entry creates. It owns one
// camera, opened at construction (the first one that is free), the format negotiator its pins
// share, its "Capture" and "Preview" pins, and the exposure and gain controls once asked for.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include <memory>

#include "camera/camera.h"
#include "common/criticalsection.h"
#include "filter/controlobjects.h"
#include "filter/grapheventreporter.h"
#include "pins/capturepin.h"
#include "pins/formatnegotiator.h"
#include "pins/previewpin.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/critsec.h"
#include "platform/dshow/persiststream.h"

class CQuorinGenICamSourceFilter : public CBaseFilter,
                                   public CCritSec,
                                   public CPersistStream,
                                   public ISpecifyPropertyPages,
                                   public IQuorinGenICamSource,
                                   public IQuorinGenICamConfigControl,
                                   public IAMVideoControl {
public:
    // `result` becomes E_FAIL when no camera can be opened; the creator destroys such a filter.
    // Opens camera `preferredCamera` of the list when it is there and free, else the first free one.
    CQuorinGenICamSourceFilter(IUnknown* outer, HRESULT* result, REFCLSID clsid, int32_t preferredCamera = 0);
    ~CQuorinGenICamSourceFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    // IBaseFilter / IMediaFilter
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    // A live source cannot cue: paused gives VFW_S_CANT_CUE.
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // IQuorinGenICamSource: the camera list and the camera choice (cameraselection.cpp).
    STDMETHODIMP GetCameraCount(LONG* count) override;
    STDMETHODIMP GetCameraID(LONG index, BSTR* identifier) override;
    STDMETHODIMP GetSelectedCamera(BSTR* identifier) override;
    STDMETHODIMP SelectCamera(BSTR identifier) override;
    STDMETHODIMP GetCameraFriendlyName(LONG index, BSTR* name) override;

    // IQuorinGenICamConfigControl: the active device and the callbacks told of its changes
    // (configcontrol.cpp).
    STDMETHODIMP GetActiveDevice(INT_PTR* device) override;
    STDMETHODIMP SetConfigCallback(IUnknown* client, LONG* cookie) override;
    STDMETHODIMP RemoveCallback(LONG cookie) override;
    STDMETHODIMP IsConfigCallbackSet(LONG cookie, VARIANT_BOOL* isSet) override;

    // IPersist, through IBaseFilter and IPersistStream alike.
    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }

    // IAMVideoControl: trigger mode, software trigger and frame rates (videocontrol.cpp).
    STDMETHODIMP GetCaps(IPin* pin, LONG* flags) override;
    STDMETHODIMP SetMode(IPin* pin, LONG mode) override;
    STDMETHODIMP GetMode(IPin* pin, LONG* mode) override;
    STDMETHODIMP GetCurrentActualFrameRate(IPin* pin, LONGLONG* timePerFrame) override;
    STDMETHODIMP GetMaxAvailableFrameRate(IPin* pin, LONG index, SIZE dimensions, LONGLONG* timePerFrame) override;
    STDMETHODIMP GetFrameRateList(IPin* pin, LONG index, SIZE dimensions, LONG* count,
                                  LONGLONG** timesPerFrame) override;

protected:
    // The persisted record: the open camera's identifier (persistence.cpp).
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override;

private:
    // S_OK, E_FAIL when no camera could be opened, E_OUTOFMEMORY.
    HRESULT OpenFreeCamera(int32_t preferredCamera);
    // A connected pin has the acquisition prepared, whose thread uses the open camera.
    bool IsAnyPinConnected() const {
        return m_pCapturePin->HasCompletedConnection() || m_pPreviewPin->HasCompletedConnection();
    }
    // The kit's state and connection lock, which this filter is.
    CCritSec* FilterLock() { return this; }

    // Serialises the camera calls of the filter's interfaces (camera choice, persistence, trigger
    // mode) with the pins' acquisition calls (prepare, start, stop, release); re-entrant, as
    // SetMode stops and starts the capture pin under it. The negotiator's format calls are
    // serialised by the negotiator's own lock instead. Declared before what it guards, so that the
    // pins and the negotiator go before the camera they use.
    CriticalSection m_cameraAccessLock;
    CGraphEventReporter m_eventReporter{*this};
    CQuorinCamera m_camera;
    std::unique_ptr<CFormatNegotiator> m_negotiator;
    std::unique_ptr<CQuorinGenICamCapturePin> m_pCapturePin;
    std::unique_ptr<CQuorinGenICamPreviewPin> m_pPreviewPin;
    // After the camera: detached before the camera and its callback store go.
    CControlObjects m_controls{this};
};
