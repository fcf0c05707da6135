#pragma once
// Enumerates a pin's preferred media types (CBasePin::GetMediaType). It holds a reference to
// the pin and goes out of sync (until Reset) when the pin's type version changes. The caller
// frees each type Next hands out with DeleteMediaType.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "platform/dshow/enumerator.h"

class CBasePin;

class CEnumMediaTypes : public CEnumerator<CEnumMediaTypes, IEnumMediaTypes, AM_MEDIA_TYPE*> {
public:
    // A new enumerator at the start.
    explicit CEnumMediaTypes(CBasePin* pin);
    CEnumMediaTypes(const CEnumMediaTypes& position) = default;

private:
    friend CEnumerator;

    LONG OwnerVersion() const;
    void TakeSnapshot() {}
    bool Has(int position) const;
    HRESULT Fetch(int& position, AM_MEDIA_TYPE** type);
    static void Discard(AM_MEDIA_TYPE* type);

    CBasePin* const m_pPin;
    const Microsoft::WRL::ComPtr<IPin> m_pinReference;
};
