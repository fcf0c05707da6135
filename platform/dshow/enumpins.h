#pragma once
// Enumerates a filter's pins. It holds a reference to the filter and goes out of sync (until
// Reset) when the filter's pin version changes; the pin count is taken at each Reset.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "platform/dshow/enumerator.h"

class CBaseFilter;

class CEnumPins : public CEnumerator<CEnumPins, IEnumPins, IPin*> {
public:
    // A new enumerator at the start.
    explicit CEnumPins(CBaseFilter* filter);
    CEnumPins(const CEnumPins& position) = default;

private:
    friend CEnumerator;

    LONG OwnerVersion() const;
    void TakeSnapshot();
    bool Has(int position) const { return position < m_pinCount; }
    HRESULT Fetch(int& position, IPin** pin);
    static void Discard(IPin* pin) { pin->Release(); }

    CBaseFilter* const m_pFilter;
    const Microsoft::WRL::ComPtr<IBaseFilter> m_filterReference;
    int m_pinCount = 0;
};
