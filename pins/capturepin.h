// The "Capture" output pin: besides what both pins do, the stream configuration (IAMStreamConfig),
// the frame statistics (IAMDroppedFrames) and its property page.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <ocidl.h>

#include <wrl/client.h>

#include "pins/outputpin.h"

class CQuorinGenICamCapturePin : public CQuorinGenICamOutputPin,
                                 public ISpecifyPropertyPages,
                                 public IAMStreamConfig,
                                 public IAMDroppedFrames {
public:
    CQuorinGenICamCapturePin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result, CFormatNegotiator* negotiator,
                             CriticalSection* cameraAccessLock);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ISpecifyPropertyPages: the system's stream configuration page.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // IAMStreamConfig, each the boundary around its work in streamconfig.cpp.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mediaType) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mediaType) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mediaType, BYTE* caps) override;

    // IAMDroppedFrames: dropped and delivered frames since the last Active.
    STDMETHODIMP GetNumDropped(long* dropped) override;
    STDMETHODIMP GetNumNotDropped(long* notDropped) override;
    STDMETHODIMP GetDroppedInfo(long size, long* frames, long* copied) override;
    STDMETHODIMP GetAverageFrameSize(long* averageSize) override;

private:
    Microsoft::WRL::ComPtr<IFilterGraph2> Graph() const;
    HRESULT ChangeStreamFormat(AM_MEDIA_TYPE* mediaType);
    HRESULT CurrentStreamFormat(AM_MEDIA_TYPE** mediaType);
    HRESULT CountStreamCaps(int* count, int* size);
    HRESULT StreamCapsAt(int index, AM_MEDIA_TYPE** mediaType, BYTE* caps);
    // Reconnects each connected pin whose peer accepts the type (SetFormat while connected).
    HRESULT ReconnectWith(const AM_MEDIA_TYPE* mediaType, CBasePin* previewPin);
    // SetFormat while connected with a type of another camera format: every connection is made
    // again on it, or all stay as they were.
    HRESULT ReconnectOnAnotherFormat(const AM_MEDIA_TYPE* mediaType, CBasePin* previewPin);
};
