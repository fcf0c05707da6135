/*
 * Records the samples and notifications that reach the sink and can slow down or hold the thread
 * delivering them. A sample passes the flush test, is logged with the media type in force, then
 * goes through the optional delay and the hold. Connecting sets the starting type, and allocator
 * negotiation stores the allocator the upstream pin reports. m_mutex guards this state across
 * threads, and m_released wakes held calls after a flush, a stop or SetBlocking.
 */
#include "tests/support/testsinkpin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>

#include "platform/dshow/adoptreference.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/mediatypes.h"
#include "tests/support/testgraph.h"

using Microsoft::WRL::ComPtr;

namespace {

bool Allowed(const std::optional<std::vector<GUID>>& allowed, const GUID& value) {
    return !allowed || std::find(allowed->begin(), allowed->end(), value) != allowed->end();
}

}  // namespace

CTestSinkPin::CTestSinkPin(CBaseFilter* filter, CCritSec* lock, const SinkOptions& options, SampleLog* log)
    : CBaseInputPin(L"Test sink input", filter, lock, nullptr, L"Input"),
      m_options(options),
      m_log(log),
      m_blocking(options.blocking) {}

HRESULT CTestSinkPin::CheckMediaType(const CMediaType* mediaType) {
    if (mediaType->majortype != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!Allowed(m_options.acceptedSubtypes, mediaType->subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!Allowed(m_options.acceptedFormatTypes, mediaType->formattype)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT CTestSinkPin::CompleteConnect(IPin*) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This is the type recorded for samples until one of them brings its own.
    return m_streamType.Set(m_mt);
}

HRESULT CTestSinkPin::BreakConnect() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the reported allocator is dropped; the sink's own is kept, so a new connection is
    // offered the same object.
    m_notifiedAllocator.Reset();
    m_streamType.InitMediaType();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::BeginFlush() {
    m_log->NoteBeginFlush();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag changes under the mutex, so a held call cannot miss the wake-up between testing
        // its condition and going to sleep. From here on, new samples are turned away unrecorded.
        m_flushing = true;
    }
    m_released.notify_all();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::EndFlush() {
    m_log->NoteEndFlush();
    std::lock_guard<std::mutex> lock(m_mutex);
    // No notification is needed, since clearing the flag cannot satisfy a waiting call.
    m_flushing = false;
    return S_OK;
}

STDMETHODIMP CTestSinkPin::EndOfStream() {
    m_log->NoteEndOfStream();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_log->NoteNewSegment(start, stop, rate);
    return CBasePin::NewSegment(start, stop, rate);
}

STDMETHODIMP CTestSinkPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    if (!m_options.ownAllocator)
        return VFW_E_NO_ALLOCATOR;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The allocator is made on the first request and reused for later ones.
    if (!m_ownAllocator) {
        CFormatChangeAllocator* created = nullptr;
        const HRESULT hr = CFormatChangeAllocator::Create(&created);
        if (FAILED(hr))
            return hr;
        m_ownAllocator = AdoptReference(created);
    }
    // The copy takes a reference of its own and Detach passes it to the caller, so the member
    // keeps its reference.
    ComPtr<IMemAllocator> copy = m_ownAllocator;
    *allocator = copy.Detach();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    if (!allocator)
        return E_POINTER;
    // Before the first GetAllocator the sink's own allocator is still null, which matches no
    // object, so an early proposal is refused as well.
    std::lock_guard<std::mutex> lock(m_mutex);
    // A sink with an allocator of its own insists on it.
    if (m_options.ownAllocator && !SameObject(allocator, m_ownAllocator.Get()))
        return E_FAIL;
    m_notifiedAllocator = allocator;
    return S_OK;
}

STDMETHODIMP CTestSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
    if (!properties)
        return E_POINTER;
    if (!m_options.allocatorRequirements)
        return E_NOTIMPL;
    *properties = *m_options.allocatorRequirements;
    return S_OK;
}

ReceivedSample CTestSinkPin::Record(IMediaSample* sample) {
    ReceivedSample record = DescribeSample(sample, m_options.keepData);
    AM_MEDIA_TYPE* changed = nullptr;
    // GetMediaType gives S_FALSE when the type has not changed, so the exact S_OK matters. A
    // returned type belongs to the caller and is deleted below once it has been stored.
    const bool typeChanged = sample->GetMediaType(&changed) == S_OK && changed;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (typeChanged) {
        m_streamType.Set(*changed);
        DeleteMediaType(changed);
        record.typeChanged = true;
    }
    // A new type stays in force for later samples. If the third of five samples brings one,
    // samples three to five carry it, but only the third has typeChanged set.
    record.mediaType = m_streamType;
    return record;
}

void CTestSinkPin::HoldWhileBlocking() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait releases the mutex, which lets other threads change the flags, and the condition is
    // tested again on every wake-up.
    m_released.wait(lock, [&] { return !m_blocking || m_flushing || IsStopped(); });
}

HRESULT CTestSinkPin::ReceiveSample(IMediaSample* sample) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // S_FALSE tells the upstream pin to stop sending without reporting an error.
        if (m_flushing)
            return S_FALSE;
    }
    // Logging comes before the delay and the hold, so a test can wait for a sample to arrive and
    // then act while its delivery is still blocked.
    m_log->Add(Record(sample));
    // The mutex is not held during the delay, so other calls on the pin can go on. A flush or stop
    // does not cut the delay short.
    if (m_options.receiveDelayMs)
        Sleep(m_options.receiveDelayMs);
    HoldWhileBlocking();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::ReceiveCanBlock() {
    return m_options.blocking || m_options.receiveDelayMs ? S_OK : S_FALSE;
}

ComPtr<IMemAllocator> CTestSinkPin::NotifiedAllocator() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifiedAllocator;
}

ComPtr<CFormatChangeAllocator> CTestSinkPin::OwnAllocator() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ownAllocator;
}

HRESULT CTestSinkPin::NotifyUpstream(const Quality& quality) {
    // The local reference keeps the upstream pin alive for the length of the call.
    ComPtr<IPin> upstream = m_Connected;
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    ComPtr<IQualityControl> control;
    const HRESULT hr = upstream.As(&control);
    if (FAILED(hr))
        return hr;
    // The first argument names the filter that sends the message, not its receiver.
    return control->Notify(m_pFilter, quality);
}

void CTestSinkPin::SetBlocking(bool blocking) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocking = blocking;
    }
    m_released.notify_all();
}

void CTestSinkPin::ReleaseHeldSamples() {
    // Taking the mutex orders the notification after the state change the waiters test.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_released.notify_all();
}
