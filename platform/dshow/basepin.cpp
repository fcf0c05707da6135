#include "platform/dshow/basepin.h"

#include <cstring>
#include <new>

#include <vfwmsgs.h>

#include "platform/dshow/autolock.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/enummediatypes.h"
#include "platform/dshow/mediatypes.h"

using Microsoft::WRL::ComPtr;

CBasePin::CBasePin(const wchar_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*, const wchar_t* pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr),
      m_pLock(lock),
      m_pFilter(filter),
      m_dir(direction),
      m_name(pinName ? pinName : L"") {}

CBasePin::~CBasePin() = default;

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

HRESULT CBasePin::SetMediaType(const CMediaType* mediaType) {
    return m_mt.Set(*mediaType);
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION direction;
    const HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() {
    return S_OK;
}
HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}
HRESULT CBasePin::Active() {
    return S_OK;
}
HRESULT CBasePin::Inactive() {
    return S_OK;
}
LONG CBasePin::GetMediaTypeVersion() {
    return m_TypeVersion;
}

bool CBasePin::IsStopped() const {
    return m_pFilter->IsStopped();
}

STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mediaType) {
    if (!receivePin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(receivePin);
    if (SUCCEEDED(hr))
        hr = AgreeMediaType(receivePin, mediaType);
    if (FAILED(hr))
        BreakConnect();
    return hr;
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const AM_MEDIA_TYPE* partial) {
    if (partial) {
        CMediaType given;
        if (FAILED(given.Set(*partial)))
            return E_OUTOFMEMORY;
        if (!given.IsPartiallySpecified())
            return AttemptConnection(receivePin, given);
    }
    IPin* proposers[] = {receivePin, this};
    for (IPin* proposer : proposers) {
        ComPtr<IEnumMediaTypes> candidates;
        if (FAILED(proposer->EnumMediaTypes(&candidates)) || !candidates)
            continue;
        if (SUCCEEDED(TryMediaTypes(receivePin, partial, candidates.Get())))
            return S_OK;
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* candidates) {
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        const HRESULT hr = candidates->Next(1, &next, &fetched);
        const bool got = next != nullptr;
        const CMediaType candidate = AdoptMediaType(next);
        if (hr != S_OK || fetched != 1 || !got)
            return VFW_E_NO_ACCEPTABLE_TYPES;
        if (partial && !candidate.MatchesPartial(*partial))
            continue;
        if (SUCCEEDED(AttemptConnection(receivePin, candidate)))
            return S_OK;
    }
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType& mediaType) {
    HRESULT hr = CheckMediaType(&mediaType);
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    hr = SetMediaType(&mediaType);
    if (SUCCEEDED(hr)) {
        m_Connected = receivePin;
        hr = receivePin->ReceiveConnection(this, &mediaType);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr))
                return S_OK;
            receivePin->Disconnect();
        }
        m_Connected.Reset();
    }
    m_mt.InitMediaType();
    return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mediaType) {
    if (!connector || !mediaType)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(connector);
    if (SUCCEEDED(hr)) {
        CMediaType offered;
        hr = offered.Set(*mediaType);
        if (SUCCEEDED(hr)) {
            hr = CheckMediaType(&offered);
            if (hr != S_OK && SUCCEEDED(hr))
                hr = VFW_E_TYPE_NOT_ACCEPTED;
        }
        if (SUCCEEDED(hr))
            hr = SetMediaType(&offered);
        if (SUCCEEDED(hr)) {
            m_Connected = connector;
            hr = CompleteConnect(connector);
            if (FAILED(hr))
                m_Connected.Reset();
        }
    }
    if (FAILED(hr)) {
        m_mt.InitMediaType();
        BreakConnect();
    }
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!IsConnected())
        return S_FALSE;
    const HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected.Reset();
    m_mt.InitMediaType();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    ComPtr<IPin> connected = m_Connected;
    *pin = connected.Detach();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mediaType) {
    if (!mediaType)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!IsConnected()) {
        *mediaType = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(mediaType, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info)
        return E_POINTER;
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    const size_t length = m_name.copy(info->achName, MAX_PIN_NAME - 1);
    info->achName[length] = L'\0';
    info->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction)
        return E_POINTER;
    *direction = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
    if (!id)
        return E_POINTER;
    const size_t bytes = (m_name.size() + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id)
        return E_OUTOFMEMORY;
    std::memcpy(*id, m_name.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* mediaType) {
    if (!mediaType)
        return E_POINTER;
    CMediaType proposed;
    if (FAILED(proposed.Set(*mediaType)))
        return E_OUTOFMEMORY;
    return CheckMediaType(&proposed) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types)
        return E_POINTER;
    *types = nullptr;
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(this);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(enumerator), reinterpret_cast<void**>(types));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* sender, Quality quality) {
    IQualityControl* sink = m_pQSink;
    return sink ? sink->Notify(sender, quality) : E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* sink) {
    m_pQSink = sink;
    return S_OK;
}
