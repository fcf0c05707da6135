#include "platform/dshow/enummediatypes.h"

#include "platform/dshow/basepin.h"
#include "platform/dshow/mediatype.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin)
    : CEnumerator(L"Media type enumerator"), m_pPin(pin), m_pinReference(pin) {
    Reset();
}

LONG CEnumMediaTypes::OwnerVersion() const {
    return m_pPin->GetMediaTypeVersion();
}

bool CEnumMediaTypes::Has(int position) const {
    CMediaType mediaType;
    return m_pPin->GetMediaType(position, &mediaType) == S_OK;
}

HRESULT CEnumMediaTypes::Fetch(int& position, AM_MEDIA_TYPE** type) {
    CMediaType mediaType;
    if (m_pPin->GetMediaType(position, &mediaType) != S_OK)
        return S_FALSE;
    if (FAILED(HandOutMediaType(mediaType, type)))
        return E_OUTOFMEMORY;
    ++position;
    return S_OK;
}

void CEnumMediaTypes::Discard(AM_MEDIA_TYPE* type) {
    AdoptMediaType(type);  // taken back, and let go
}
