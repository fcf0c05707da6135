#pragma once
// An input pin that takes media samples through IMemInputPin: the upstream pin's allocator is
// used (the pin has none of its own and no requirements), it proposes no media type, and a
// sample that comes while the filter is stopped is refused. The derived class handles each
// sample in ReceiveSample.

#include <windows.h>
#include <strmif.h>

#include "platform/dshow/basepin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                  const wchar_t* pinName);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(int position, CMediaType* mediaType) override;

    // Nothing is queued, so there is nothing to flush or to finish.
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Receive(IMediaSample* sample) final;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

protected:
    // A sample while the filter runs or pauses, on the upstream streaming thread.
    virtual HRESULT ReceiveSample(IMediaSample* sample) = 0;
};
