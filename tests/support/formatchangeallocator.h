#pragma once
// The system memory allocator with a format change in reserve: the next sample GetBuffer hands
// out carries the requested media type (IMediaSample::SetMediaType), as a renderer asks its
// upstream pin for a new format through its own allocator.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/dshow/mediatype.h"
#include "platform/dshow/unknown.h"

class CFormatChangeAllocator final : public CUnknown, public IMemAllocator {
public:
    // A new allocator with one reference around a new system memory allocator.
    static HRESULT Create(CFormatChangeAllocator** allocator);

    // The next sample handed out carries `type`. After attaching it, GetBuffer holds the sample for
    // `holdMs` before returning it, so that what the test starts meanwhile comes first.
    void RequestFormatChange(const CMediaType& type, DWORD holdMs = 0);
    // True once a requested type went out with a sample.
    bool WaitUntilAttached(DWORD timeoutMs);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

private:
    explicit CFormatChangeAllocator(Microsoft::WRL::ComPtr<IMemAllocator> system);

    const Microsoft::WRL::ComPtr<IMemAllocator> m_system;
    std::mutex m_mutex;
    std::condition_variable m_attachedChanged;
    std::optional<CMediaType> m_pending;
    DWORD m_holdMs = 0;
    bool m_attached = false;
};
