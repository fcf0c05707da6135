#include "platform/dshow/slimallocator.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "platform/dshow/mediatype.h"

namespace {

constexpr long kLargestAlignment = 64 * 1024;  // VirtualAlloc's granularity aligns every block

long RoundUp(long value, long alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// One buffer of the allocator's block. Its reference count is its own; at zero it goes back.
class CSlimAllocator::Sample final : public IMediaSample {
public:
    Sample(CSlimAllocator& allocator, BYTE* buffer, long size)
        : m_allocator(allocator), m_buffer(buffer), m_size(size) {}

    // Handed out again: one reference, the whole buffer as data, nothing else set.
    void Reset() {
        m_references = 1;
        m_actual = m_size;
        m_timeValid = m_stopValid = m_mediaTimeValid = false;
        m_syncPoint = m_preroll = m_discontinuity = false;
        m_mediaType.reset();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            *ppv = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&m_references);
        // May end the allocator and this sample with it: nothing of this object is used after it.
        if (left == 0)
            m_allocator.ReleaseBuffer(this);
        return left;
    }

    STDMETHODIMP GetPointer(BYTE** buffer) override {
        if (!buffer)
            return E_POINTER;
        *buffer = m_buffer;
        return S_OK;
    }
    STDMETHODIMP_(long) GetSize() override { return m_size; }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        if (!start || !stop)
            return E_POINTER;
        if (!m_timeValid)
            return VFW_E_SAMPLE_TIME_NOT_SET;
        *start = m_start;
        *stop = m_stopValid ? m_stop : m_start + 1;
        return m_stopValid ? S_OK : VFW_S_NO_STOP_TIME;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        m_timeValid = start != nullptr;
        m_stopValid = m_timeValid && stop != nullptr;
        if (m_timeValid)
            m_start = *start;
        if (m_stopValid)
            m_stop = *stop;
        return S_OK;
    }
    STDMETHODIMP IsSyncPoint() override { return m_syncPoint ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL value) override {
        m_syncPoint = value != FALSE;
        return S_OK;
    }
    STDMETHODIMP IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL value) override {
        m_preroll = value != FALSE;
        return S_OK;
    }
    STDMETHODIMP_(long) GetActualDataLength() override { return m_actual; }
    STDMETHODIMP SetActualDataLength(long length) override {
        if (length < 0 || length > m_size)
            return VFW_E_BUFFER_OVERFLOW;
        m_actual = length;
        return S_OK;
    }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override {
        if (!type)
            return E_POINTER;
        *type = nullptr;
        if (!m_mediaType)
            return S_FALSE;
        CMediaType copy;
        if (FAILED(copy.Set(*m_mediaType)))
            return E_OUTOFMEMORY;
        return HandOutMediaType(copy, type);
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override {
        m_mediaType.reset();
        if (!type)
            return S_OK;
        CMediaType copy;
        if (FAILED(copy.Set(*type)))
            return E_OUTOFMEMORY;
        m_mediaType = std::move(copy);
        return S_OK;
    }
    STDMETHODIMP IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL value) override {
        m_discontinuity = value != FALSE;
        return S_OK;
    }
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        if (!start || !stop)
            return E_POINTER;
        if (!m_mediaTimeValid)
            return VFW_E_MEDIA_TIME_NOT_SET;
        *start = m_mediaStart;
        *stop = m_mediaStop;
        return S_OK;
    }
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        if (!start || !stop) {
            m_mediaTimeValid = false;
            return S_OK;
        }
        m_mediaTimeValid = true;
        m_mediaStart = *start;
        m_mediaStop = *stop;
        return S_OK;
    }

private:
    CSlimAllocator& m_allocator;
    BYTE* const m_buffer;
    const long m_size;
    volatile LONG m_references = 0;
    long m_actual = 0;
    REFERENCE_TIME m_start = 0, m_stop = 0;
    LONGLONG m_mediaStart = 0, m_mediaStop = 0;
    bool m_timeValid = false, m_stopValid = false, m_mediaTimeValid = false;
    bool m_syncPoint = false, m_preroll = false, m_discontinuity = false;
    std::optional<CMediaType> m_mediaType;
};

HRESULT CSlimAllocator::Create(IMemAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = new (std::nothrow) CSlimAllocator();
    return *allocator ? S_OK : E_OUTOFMEMORY;
}

CSlimAllocator::~CSlimAllocator() {
    m_samples.clear();
    if (m_memory)
        VirtualFree(m_memory, 0, MEM_RELEASE);
}

STDMETHODIMP CSlimAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
        *ppv = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CSlimAllocator::AddRef() {
    return InterlockedIncrement(&m_references);
}

STDMETHODIMP_(ULONG) CSlimAllocator::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CSlimAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual)
        return E_POINTER;
    const long alignment = request->cbAlign;
    if (alignment <= 0 || alignment > kLargestAlignment || (alignment & (alignment - 1)) != 0) {
        return VFW_E_BADALIGN;
    }
    if (request->cbBuffer < 0 || request->cbPrefix < 0)
        return E_INVALIDARG;
    std::lock_guard lock(m_lock);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    if (m_out > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    FreeMemoryIfIdle();  // sized for the old properties
    m_properties = *request;
    m_properties.cBuffers = std::max(request->cBuffers, 1L);
    m_propertiesSet = true;
    *actual = m_properties;
    return S_OK;
}

STDMETHODIMP CSlimAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    if (!properties)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *properties = m_properties;
    return S_OK;
}

STDMETHODIMP CSlimAllocator::Commit() {
    std::lock_guard lock(m_lock);
    HRESULT hr = S_OK;
    if (!m_propertiesSet) {
        hr = VFW_E_SIZENOTSET;
    } else if (!m_memory) {
        // Each buffer starts aligned, its prefix before it; the block is aligned to 64 KiB.
        const long alignment = m_properties.cbAlign;
        const uint64_t prefix = static_cast<uint64_t>(RoundUp(m_properties.cbPrefix, alignment));
        const uint64_t stride =
            (prefix + static_cast<uint64_t>(m_properties.cbBuffer) + alignment - 1) / alignment * alignment;
        const uint64_t bytes = stride * static_cast<uint64_t>(m_properties.cBuffers);
        if (bytes > SIZE_MAX / 2 || stride == 0) {
            hr = E_OUTOFMEMORY;
        } else {
            m_memory = static_cast<BYTE*>(
                VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            try {
                if (!m_memory)
                    throw std::bad_alloc();
                m_samples.reserve(static_cast<size_t>(m_properties.cBuffers));
                m_free.reserve(static_cast<size_t>(m_properties.cBuffers));
                for (long i = 0; i < m_properties.cBuffers; ++i) {
                    m_samples.push_back(std::make_unique<Sample>(
                        *this, m_memory + stride * static_cast<uint64_t>(i) + prefix, m_properties.cbBuffer));
                    m_free.push_back(m_samples.back().get());
                }
            } catch (const std::bad_alloc&) {
                m_free.clear();
                m_samples.clear();
                if (m_memory)
                    VirtualFree(m_memory, 0, MEM_RELEASE);
                m_memory = nullptr;
                hr = E_OUTOFMEMORY;
            }
        }
    }
    if (SUCCEEDED(hr))
        m_committed = true;
    return hr;
}

STDMETHODIMP CSlimAllocator::Decommit() {
    {
        std::lock_guard lock(m_lock);
        m_committed = false;
        FreeMemoryIfIdle();
    }
    m_sampleFree.notify_all();
    return S_OK;
}

STDMETHODIMP CSlimAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    {
        std::unique_lock lock(m_lock);
        if (!(flags & AM_GBF_NOWAIT))
            m_sampleFree.wait(lock, [&] { return !m_committed || !m_free.empty(); });
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        if (m_free.empty())
            return VFW_E_TIMEOUT;
        Sample* free = m_free.back();
        m_free.pop_back();
        ++m_out;
        free->Reset();
        *sample = free;
    }
    AddRef();  // the sample's, until it is back
    return S_OK;
}

STDMETHODIMP CSlimAllocator::ReleaseBuffer(IMediaSample* sample) {
    {
        std::lock_guard lock(m_lock);
        const auto owned =
            std::find_if(m_samples.begin(), m_samples.end(), [sample](const auto& own) { return own.get() == sample; });
        if (owned == m_samples.end() || std::find(m_free.begin(), m_free.end(), owned->get()) != m_free.end())
            return E_INVALIDARG;
        m_free.push_back(owned->get());
        --m_out;
        if (!m_committed)
            FreeMemoryIfIdle();
    }
    m_sampleFree.notify_one();
    Release();
    return S_OK;
}

void CSlimAllocator::FreeMemoryIfIdle() {
    if (!m_memory || m_out > 0)
        return;
    m_free.clear();
    m_samples.clear();
    VirtualFree(m_memory, 0, MEM_RELEASE);
    m_memory = nullptr;
}
