#pragma once
// Enumerates a filter's pins. It holds a reference to the filter and goes out of sync (until
// Reset) when the filter's pin version changes.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "platform/dshow/unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    // A new enumerator at the start, or a copy of `position` (same place, same snapshot).
    CEnumPins(CBaseFilter* filter, const CEnumPins* position);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** copy) override;

private:
    bool OutOfSync() const;

    CBaseFilter* const m_pFilter;
    const Microsoft::WRL::ComPtr<IBaseFilter> m_filterReference;
    int m_position = 0;
    int m_pinCount = 0;
    LONG m_version = 0;
};
