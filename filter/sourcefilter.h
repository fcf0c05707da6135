// CQuorinGenICamSourceFilter: the source filter every registered entry creates. It owns one
// camera, opened at construction (the first one that is free), the format negotiator its pins
// share, and its "Capture" and "Preview" pins.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <memory>

#include "camera/camera.h"
#include "filter/grapheventreporter.h"
#include "pins/capturepin.h"
#include "pins/formatnegotiator.h"
#include "pins/previewpin.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/critsec.h"

class CQuorinGenICamSourceFilter : public CBaseFilter,
                                   public CCritSec,
                                   public ISpecifyPropertyPages,
                                   public IQuorinGenICamSource {
 public:
  // `result` becomes E_FAIL when no camera can be opened; the creator destroys such a filter.
  CQuorinGenICamSourceFilter(IUnknown* outer, HRESULT* result, REFCLSID clsid);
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

 private:
  bool OpenFirstFreeCamera();

  // Serialises every camera call of the filter's interfaces and of the pins. Declared before
  // what it guards, so that the pins and the negotiator go before the camera they use.
  CCritSec m_cameraAccessLock;
  CGraphEventReporter m_eventReporter{*this};
  CQuorinCamera m_camera;
  std::unique_ptr<CFormatNegotiator> m_negotiator;
  std::unique_ptr<CQuorinGenICamCapturePin> m_pCapturePin;
  std::unique_ptr<CQuorinGenICamPreviewPin> m_pPreviewPin;
};
