#pragma once
// The input pin of CTestSinkFilter: a kit input pin that records what it receives.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <condition_variable>
#include <mutex>

#include "platform/dshow/baseinputpin.h"
#include "tests/support/formatchangeallocator.h"
#include "tests/support/samplelog.h"
#include "tests/support/sinkoptions.h"

class CTestSinkPin : public CBaseInputPin {
public:
    CTestSinkPin(CBaseFilter* filter, CCritSec* lock, const SinkOptions& options, SampleLog* log);

    HRESULT CheckMediaType(const CMediaType* mediaType) override;
    HRESULT CompleteConnect(IPin* connector) override;
    HRESULT BreakConnect() override;

    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // The allocator the upstream pin settled on, and the sink's own (null unless offered).
    Microsoft::WRL::ComPtr<IMemAllocator> NotifiedAllocator() const;
    Microsoft::WRL::ComPtr<CFormatChangeAllocator> OwnAllocator() const;
    // Sends a quality message to the upstream pin's IQualityControl.
    HRESULT NotifyUpstream(const Quality& quality);
    void SetBlocking(bool blocking);
    // Lets every held Receive go; called after the filter stopped.
    void ReleaseHeldSamples();

protected:
    HRESULT ReceiveSample(IMediaSample* sample) override;

private:
    ReceivedSample Record(IMediaSample* sample);
    void HoldWhileBlocking();

    const SinkOptions m_options;
    SampleLog* const m_log;

    mutable std::mutex m_mutex;  // the fields below; Receive never takes the filter lock
    std::condition_variable m_released;
    bool m_blocking;
    bool m_flushing = false;
    Microsoft::WRL::ComPtr<IMemAllocator> m_notifiedAllocator;
    Microsoft::WRL::ComPtr<CFormatChangeAllocator> m_ownAllocator;
    CMediaType m_streamType;  // the connection type, then the latest one a sample brought
};
