#pragma once
// An output pin that delivers media samples to an IMemInputPin. The allocator is the downstream
// pin's when it offers one, otherwise the system memory allocator; the derived class sizes it in
// DecideBufferSize. Active commits the allocator and Inactive decommits it.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "platform/dshow/basepin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                   const wchar_t* pinName);

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // `properties` starts as the downstream pin's requirements (alignment at least 1).
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) = 0;
    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
    // A new system memory allocator.
    virtual HRESULT InitAllocator(IMemAllocator** allocator);

    virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    virtual HRESULT Deliver(IMediaSample* sample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // Stream notifications travel downstream only: an output pin refuses them.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

protected:
    // Sizes `allocator` for the input pin's requirements (DecideBufferSize) and notifies the pin;
    // fails when either refuses.
    HRESULT OfferAllocator(IMemInputPin* pin, IMemAllocator* allocator);

    Microsoft::WRL::ComPtr<IMemAllocator> m_pAllocator;
    Microsoft::WRL::ComPtr<IMemInputPin> m_pInputPin;
};
