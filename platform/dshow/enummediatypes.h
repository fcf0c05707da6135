#pragma once
// Enumerates a pin's preferred media types (CBasePin::GetMediaType). It holds a reference to
// the pin and goes out of sync (until Reset) when the pin's type version changes.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "platform/dshow/unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    // A new enumerator at the start, or a copy of `position`.
    CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* position);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The caller frees each type with DeleteMediaType.
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** copy) override;

private:
    bool OutOfSync() const;

    CBasePin* const m_pPin;
    const Microsoft::WRL::ComPtr<IPin> m_pinReference;
    int m_position = 0;
    LONG m_version = 0;
};
