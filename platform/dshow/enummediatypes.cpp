#include "platform/dshow/enummediatypes.h"

#include <new>

#include <vfwmsgs.h>

#include "platform/dshow/basepin.h"
#include "platform/dshow/mediatype.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* position)
    : CUnknown(L"Media type enumerator", nullptr), m_pPin(pin), m_pinReference(pin) {
    if (position) {
        m_position = position->m_position;
        m_version = position->m_version;
    } else {
        Reset();
    }
}

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumMediaTypes)
        return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumMediaTypes::OutOfSync() const {
    return m_version != m_pPin->GetMediaTypeVersion();
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types)
        return E_POINTER;
    if (fetched) {
        *fetched = 0;
    } else if (count > 1) {
        return E_INVALIDARG;
    }
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;

    ULONG done = 0;
    while (done < count) {
        CMediaType mediaType;
        if (m_pPin->GetMediaType(m_position, &mediaType) != S_OK)
            break;
        if (FAILED(HandOutMediaType(mediaType, &types[done]))) {
            while (done > 0)
                AdoptMediaType(types[--done]);  // taken back, and let go
            return E_OUTOFMEMORY;
        }
        ++m_position;
        ++done;
    }
    if (fetched)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG count) {
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    for (; count > 0; --count) {
        CMediaType mediaType;
        if (m_pPin->GetMediaType(m_position, &mediaType) != S_OK)
            return S_FALSE;
        ++m_position;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_version = m_pPin->GetMediaTypeVersion();
    m_position = 0;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    auto* clone = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    if (!clone)
        return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumMediaTypes*>(clone), reinterpret_cast<void**>(copy));
}
