#include "platform/dshow/persiststream.h"

#include <cwchar>

#include <vfwmsgs.h>

namespace {

// Version 7 is written as "00000000007 ", 12 characters or 24 bytes.
constexpr ULONG kHeaderChars = 12;  // "%011d "
constexpr ULONG kHeaderBytes = kHeaderChars * sizeof(WCHAR);

// One UTF-16 character; a stream that ends before it is not one of ours.
HRESULT ReadChar(IStream* stream, WCHAR* c) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(c, sizeof(*c), &read);
    if (FAILED(hr))
        return hr;
    return read == sizeof(*c) ? S_OK : VFW_E_INVALID_FILE_FORMAT;
}

bool IsTerminator(WCHAR c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\0';
}

HRESULT ReadVersionHeader(IStream* stream, DWORD* version) {
    WCHAR c = 0;
    HRESULT hr = ReadChar(stream, &c);
    if (FAILED(hr))
        return hr;
    const bool negative = c == L'-';
    if (negative && FAILED(hr = ReadChar(stream, &c)))
        return hr;

    DWORD value = 0;  // unsigned, so that an overlong number wraps instead of overflowing
    while (c >= L'0' && c <= L'9') {
        value = value * 10 + static_cast<DWORD>(c - L'0');
        if (FAILED(hr = ReadChar(stream, &c)))
            return hr;
    }
    if (!IsTerminator(c))
        return VFW_E_INVALID_FILE_FORMAT;
    *version = negative ? 0 - value : value;
    return S_OK;
}

}  // namespace

CPersistStream::CPersistStream(IUnknown*, HRESULT*) {}

STDMETHODIMP CPersistStream::IsDirty() {
    return m_dirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    DWORD version = 0;
    const HRESULT hr = ReadVersionHeader(stream, &version);
    if (FAILED(hr))
        return hr;
    m_fileVersion = version;
    return ReadFromStream(stream);
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL clearDirty) {
    if (!stream)
        return E_POINTER;
    WCHAR header[kHeaderChars + 1];
    swprintf(header, kHeaderChars + 1, L"%011d ", static_cast<int>(GetSoftwareVersion()));
    ULONG written = 0;
    HRESULT hr = stream->Write(header, kHeaderBytes, &written);
    if (FAILED(hr))
        return hr;
    if (written != kHeaderBytes)
        return STG_E_MEDIUMFULL;

    hr = WriteToStream(stream);
    if (SUCCEEDED(hr))
        m_dirty = !clearDirty;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size)
        return E_POINTER;
    size->QuadPart = kHeaderBytes + static_cast<ULONGLONG>(SizeMax());
    return S_OK;
}

HRESULT CPersistStream::SetDirty(BOOL dirty) {
    m_dirty = dirty;
    return S_OK;
}
