#include "platform/dshow/mediatype.h"

#include <cstring>
#include <new>

#include "platform/dshow/mediatypes.h"

namespace {

void InitEmpty(AM_MEDIA_TYPE& mediaType) {
    mediaType = AM_MEDIA_TYPE{};
    mediaType.bFixedSizeSamples = TRUE;
    mediaType.lSampleSize = 1;
}

bool SameFormatBlock(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    if (a.cbFormat != b.cbFormat)
        return false;
    if (a.cbFormat == 0)
        return true;
    // A record that claims a block it does not carry matches nothing.
    return a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

}  // namespace

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {
    InitEmpty(*this);
}

CMediaType::CMediaType(const GUID& majorType) : CMediaType() {
    majortype = majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& source) : AM_MEDIA_TYPE{} {
    if (FAILED(CopyMediaType(this, &source))) {
        FreeMediaType(*this);
        throw std::bad_alloc();
    }
}

CMediaType::CMediaType(const CMediaType& source) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(source)) {}

CMediaType::CMediaType(CMediaType&& source) noexcept : AM_MEDIA_TYPE(source) {
    InitEmpty(source);
}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& source) {
    if (this != &source && FAILED(Set(source)))
        throw std::bad_alloc();
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& source) {
    return *this = static_cast<const AM_MEDIA_TYPE&>(source);
}

CMediaType& CMediaType::operator=(CMediaType&& source) noexcept {
    if (this != &source) {
        FreeMediaType(*this);
        static_cast<AM_MEDIA_TYPE&>(*this) = source;
        InitEmpty(source);
    }
    return *this;
}

bool CMediaType::operator==(const CMediaType& other) const {
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           SameFormatBlock(*this, other);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source) {
    if (&source == this)
        return S_OK;
    AM_MEDIA_TYPE copy;
    const HRESULT hr = CopyMediaType(&copy, &source);
    if (FAILED(hr)) {
        FreeMediaType(copy);
        return hr;
    }
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    return S_OK;
}

void CMediaType::InitMediaType() {
    FreeMediaType(*this);
    InitEmpty(*this);
}

void CMediaType::SetSampleSize(ULONG size) {
    lSampleSize = size;
    bFixedSizeSamples = size != 0;
}

void CMediaType::SetVariableSize() {
    lSampleSize = 0;
    bFixedSizeSamples = FALSE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (pbFormat && cbFormat == length)
        return pbFormat;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return block;
}

bool CMediaType::SetFormat(const BYTE* data, ULONG length) {
    BYTE* block = AllocFormatBuffer(length);
    if (!block)
        return false;
    std::memcpy(block, data, length);
    return true;
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE& partial) const {
    if (partial.majortype != GUID_NULL && partial.majortype != majortype)
        return false;
    if (partial.subtype != GUID_NULL && partial.subtype != subtype)
        return false;
    if (partial.formattype != GUID_NULL) {
        if (partial.formattype != formattype)
            return false;
        if (partial.cbFormat != 0 && !SameFormatBlock(*this, partial))
            return false;
    }
    return true;
}

bool CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

CMediaType AdoptMediaType(AM_MEDIA_TYPE* handedOut) noexcept {
    CMediaType value;
    if (handedOut) {
        static_cast<AM_MEDIA_TYPE&>(value) = *handedOut;
        CoTaskMemFree(handedOut);
    }
    return value;
}

HRESULT HandOutMediaType(CMediaType& value, AM_MEDIA_TYPE** out) {
    *out = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!*out)
        return E_OUTOFMEMORY;
    **out = value;
    // The block and the reference are the record's now.
    value.pbFormat = nullptr;
    value.cbFormat = 0;
    value.pUnk = nullptr;
    value.InitMediaType();
    return S_OK;
}
