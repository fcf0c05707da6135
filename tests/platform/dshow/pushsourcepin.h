#pragma once
// The test source's output pin: a kit output pin with a streaming thread that delivers numbered
// 64 x 48 frames stamped [n, n + 1) frame intervals from 0 at Active. It offers RGB24 with
// VIDEOINFOHEADER, RGB24 with VIDEOINFOHEADER2 and RGB32 with VIDEOINFOHEADER, in that order,
// and reports the capture pin category.

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/dshow/baseoutputpin.h"

class CPushSourcePin : public CBaseOutputPin, public IKsPropertySet {
public:
    CPushSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result);
    ~CPushSourcePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* mediaType) override;
    HRESULT GetMediaType(int position, CMediaType* mediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Records the message; the source does not adapt.
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

    // IKsPropertySet: the pin category only.
    STDMETHODIMP Set(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data,
                     DWORD dataLength) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, void* instance, DWORD instanceLength, void* data, DWORD dataLength,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    static constexpr int kOfferedTypes = 3;
    // Samples downstream accepted (S_OK from Receive), by every pin of this module.
    static long DeliveredTotal();
    long QualityMessages() const { return m_qualityMessages; }
    Quality LastQuality() const;

private:
    void Stream();
    void StopStreaming();

    std::thread m_thread;
    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stopRequested = false;

    mutable std::mutex m_qualityMutex;
    Quality m_lastQuality{};
    std::atomic<long> m_qualityMessages{0};
};
