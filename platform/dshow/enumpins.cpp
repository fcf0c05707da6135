#include "platform/dshow/enumpins.h"

#include <new>

#include <vfwmsgs.h>

#include "platform/dshow/basefilter.h"
#include "platform/dshow/basepin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* position)
    : CUnknown(L"Pin enumerator", nullptr), m_pFilter(filter), m_filterReference(filter) {
    if (position) {
        m_position = position->m_position;
        m_pinCount = position->m_pinCount;
        m_version = position->m_version;
    } else {
        Reset();
    }
}

STDMETHODIMP CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumPins)
        return GetInterface(static_cast<IEnumPins*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumPins::OutOfSync() const {
    return m_version != m_pFilter->GetPinVersion();
}

STDMETHODIMP CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins)
        return E_POINTER;
    if (fetched) {
        *fetched = 0;
    } else if (count > 1) {
        return E_INVALIDARG;
    }
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;

    ULONG done = 0;
    while (done < count && m_position < m_pinCount) {
        CBasePin* pin = m_pFilter->GetPin(m_position++);
        if (!pin)
            continue;
        pins[done] = pin;
        pin->AddRef();
        ++done;
    }
    if (fetched)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG count) {
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    const auto remaining = static_cast<ULONG>(m_pinCount - m_position);
    if (count > remaining) {
        m_position = m_pinCount;
        return S_FALSE;
    }
    m_position += static_cast<int>(count);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    m_version = m_pFilter->GetPinVersion();
    m_pinCount = m_pFilter->GetPinCount();
    m_position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** copy) {
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    auto* clone = new (std::nothrow) CEnumPins(m_pFilter, this);
    if (!clone)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumPins*>(clone), reinterpret_cast<void**>(copy));
}
