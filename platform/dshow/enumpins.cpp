#include "platform/dshow/enumpins.h"

#include "platform/dshow/basefilter.h"
#include "platform/dshow/basepin.h"

CEnumPins::CEnumPins(CBaseFilter* filter)
    : CEnumerator(L"Pin enumerator"), m_pFilter(filter), m_filterReference(filter) {
    Reset();
}

LONG CEnumPins::OwnerVersion() const {
    return m_pFilter->GetPinVersion();
}

void CEnumPins::TakeSnapshot() {
    m_pinCount = m_pFilter->GetPinCount();
}

HRESULT CEnumPins::Fetch(int& position, IPin** pin) {
    while (position < m_pinCount) {
        CBasePin* candidate = m_pFilter->GetPin(position++);
        if (candidate) {
            *pin = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    return S_FALSE;
}
