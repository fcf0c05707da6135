#include "tests/support/formatchangeallocator.h"

#include <uuids.h>

#include <chrono>
#include <new>

using Microsoft::WRL::ComPtr;

HRESULT CFormatChangeAllocator::Create(CFormatChangeAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    ComPtr<IMemAllocator> system;
    const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&system));
    if (FAILED(hr))
        return hr;
    *allocator = new (std::nothrow) CFormatChangeAllocator(std::move(system));
    if (!*allocator)
        return E_OUTOFMEMORY;
    (*allocator)->NonDelegatingAddRef();
    return S_OK;
}

CFormatChangeAllocator::CFormatChangeAllocator(ComPtr<IMemAllocator> system)
    : CUnknown(L"Format change allocator", nullptr), m_system(std::move(system)) {}

void CFormatChangeAllocator::RequestFormatChange(const CMediaType& type, DWORD holdMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = type;
    m_holdMs = holdMs;
    m_attached = false;
}

bool CFormatChangeAllocator::WaitUntilAttached(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_attachedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_attached; });
}

STDMETHODIMP CFormatChangeAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CFormatChangeAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    return m_system->SetProperties(request, actual);
}

STDMETHODIMP CFormatChangeAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    return m_system->GetProperties(properties);
}

STDMETHODIMP CFormatChangeAllocator::Commit() {
    return m_system->Commit();
}

STDMETHODIMP CFormatChangeAllocator::Decommit() {
    return m_system->Decommit();
}

STDMETHODIMP CFormatChangeAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                               DWORD flags) {
    const HRESULT hr = m_system->GetBuffer(sample, start, stop, flags);
    if (FAILED(hr))
        return hr;
    DWORD holdMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pending)
            return hr;
        (*sample)->SetMediaType(&*m_pending);
        m_pending.reset();
        m_attached = true;
        holdMs = m_holdMs;
    }
    m_attachedChanged.notify_all();
    if (holdMs)
        Sleep(holdMs);
    return hr;
}

STDMETHODIMP CFormatChangeAllocator::ReleaseBuffer(IMediaSample* sample) {
    return m_system->ReleaseBuffer(sample);
}
