#pragma once
// The base of a filter: state, pins, reference clock and graph membership. The derived class
// supplies its pins and the lock that guards state changes and connections.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

#include "platform/dshow/critsec.h"
#include "platform/dshow/setup.h"
#include "platform/dshow/unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    CBaseFilter(const wchar_t* objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Stream time: the reference clock's time less the start time given to Run.
    virtual HRESULT StreamTime(REFERENCE_TIME& streamTime);
    // Changes whenever the set of pins changes, so that pin enumerators can tell.
    virtual LONG GetPinVersion();
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    // IMediaFilter. Pause activates the connected pins when leaving the stopped state, Stop
    // deactivates them.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

    // IAMovieSetup: registers the setup data in the DirectShow Filters category (S_FALSE: none).
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    bool IsActive() const { return m_State != State_Stopped; }
    bool IsStopped() const { return m_State == State_Stopped; }
    bool IsRunning() const { return m_State == State_Running; }
    // Sends an event to the graph's event sink; EC_COMPLETE names this filter as the sender.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
    void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

protected:
    volatile FILTER_STATE m_State = State_Stopped;
    // The clock has a lock of its own: streaming threads read it while a state change that waits
    // for them holds the filter lock.
    CCritSec m_clockLock;
    Microsoft::WRL::ComPtr<IReferenceClock> m_pClock;
    volatile REFERENCE_TIME m_tStart = 0;
    CCritSec* const m_pLock;
    std::wstring m_name;
    // The graph owns its filters: a filter keeps no reference to it or to its event sink.
    IFilterGraph* m_pGraph = nullptr;
    IMediaEventSink* m_pSink = nullptr;

private:
    HRESULT DeactivatePins(int count);

    const CLSID m_clsid;
    volatile LONG m_PinVersion = 1;
};
