#pragma once
// The base of a pin: connection (media-type agreement and ReceiveConnection), the connection
// media type, pin information and quality-control plumbing. A pin lives inside its filter: its
// reference count is the filter's.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

#include "platform/dshow/critsec.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/unknown.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // `result` is for derived classes that can fail; the base leaves it untouched.
    CBasePin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* pinName,
             PIN_DIRECTION direction);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // Connection hooks. CheckMediaType accepts with S_OK only. CheckConnect and BreakConnect
    // bracket a connection attempt; CompleteConnect finishes one both pins agreed on.
    virtual HRESULT CheckMediaType(const CMediaType* mediaType) = 0;
    virtual HRESULT SetMediaType(const CMediaType* mediaType);
    // The pin's preferred types from position 0 on: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* mediaType) = 0;
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // Called by the filter for a connected pin on leaving and on entering the stopped state.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    // Changes whenever the preferred types change, so that type enumerators can tell.
    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion() { InterlockedIncrement(&m_TypeVersion); }

    // IPin. Connect tries a complete type as given; otherwise the receiving pin's types and then
    // this pin's, each matching the partial type when one is given.
    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* mediaType) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mediaType) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mediaType) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mediaType) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl: messages go to the sink set with SetSink (E_NOTIMPL without one).
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
    STDMETHODIMP SetSink(IQualityControl* sink) override;

    bool IsConnected() const { return m_Connected.Get() != nullptr; }
    IPin* GetConnected() const { return m_Connected.Get(); }
    bool IsStopped() const;
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const std::wstring& Name() const { return m_name; }

protected:
    Microsoft::WRL::ComPtr<IPin> m_Connected;
    CMediaType m_mt;
    CCritSec* const m_pLock;
    CBaseFilter* const m_pFilter;
    const PIN_DIRECTION m_dir;
    // Set by NewSegment.
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;

private:
    HRESULT AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial);
    HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* candidates);
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType& mediaType);

    const std::wstring m_name;
    // The quality sink is typically a filter upstream or the graph: no reference is kept.
    IQualityControl* m_pQSink = nullptr;
    volatile LONG m_TypeVersion = 1;
};
