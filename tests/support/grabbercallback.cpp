#include "tests/support/grabbercallback.h"

STDMETHODIMP GrabberCallback::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) GrabberCallback::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) GrabberCallback::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&m_references));
}

STDMETHODIMP GrabberCallback::SampleCB(double, IMediaSample* sample) {
    m_log.Add(DescribeSample(sample, false));
    return S_OK;
}

STDMETHODIMP GrabberCallback::BufferCB(double, BYTE*, long) {
    return E_NOTIMPL;
}
