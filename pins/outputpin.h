// The part both output pins share: media types and connection through the shared negotiator, the
// latest camera frame kept for the streaming thread, which converts it straight from the camera's
// buffer into a time-stamped media sample, quality control, the pin identifier and
// the pin category.
//
// A frame's way through a pin: OutputSample (acquisition thread) puts it into the run's
// LatestFrame, which hands it to the waiting streaming thread or keeps it waiting, replacing, and
// so dropping, one not yet started; the thread takes a sample without waiting for the allocator
// (or puts the frame back while it waits), converts the frame into it, and lets go of the frame
// before delivering the sample.
//
// Threads that meet here: the camera's acquisition thread (OutputSample, WithdrawFrames also on
// the removal path), the pin's streaming thread, and graph threads. Locks: the filter lock before
// the filter's camera-access lock (around the camera's acquisition calls), m_bufferLock and
// m_typeLock; the camera-access lock before the negotiator's, both before the camera's lock, which
// the removal path holds when it reaches m_bufferLock; m_bufferLock before the run's LatestFrame
// lock; m_typeLock, m_timeLock and m_statsLock are leaves. The streaming thread never takes the
// filter lock, and holds no pin lock while it waits, converts or delivers.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/samplecallback.h"
#include "common/criticalsection.h"
#include "common/uniquehandle.h"
#include "conversion/formatconverter.h"
#include "pins/formatnegotiator.h"
#include "pins/latestframe.h"
#include "platform/dshow/baseoutputpin.h"
#include "platform/dshow/critsec.h"
#include "platform/slimsync/slimsync.h"

class CQuorinGenICamOutputPin : public CBaseOutputPin, public IKsPropertySet, public ISampleOutputCallback {
public:
    ~CQuorinGenICamOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Negotiation (outputpin.cpp).
    HRESULT GetMediaType(int position, CMediaType* mediaType) override;
    HRESULT CheckMediaType(const CMediaType* mediaType) override;
    HRESULT SetMediaType(const CMediaType* mediaType) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    // Our slim allocator when the downstream pin takes it, else the kit's choice.
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;

    // Streaming (streaming.cpp).
    HRESULT Active() override;
    HRESULT Inactive() override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
    void OutputSample(const SharedFrame& frame) override;
    void WithdrawFrames() override;
    void FrameLost() override;

    STDMETHODIMP QueryId(LPWSTR* id) override;
    // The kit's, under m_typeLock as well: the streaming thread may change the type meanwhile.
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mediaType) override;

    // True from a completed connection until it breaks: the camera's acquisition is prepared.
    bool HasCompletedConnection() const { return m_connected; }

    // Frames per second delivered since Active; 0 before the first.
    double AverageFrameRate() {
        std::lock_guard lock(m_statsLock);
        return m_averageFrameRate;
    }

    // IKsPropertySet: the pin category, read-only.
    STDMETHODIMP Set(REFGUID propertySet, DWORD id, void* instanceData, DWORD instanceLength, void* data,
                     DWORD dataLength) override;
    STDMETHODIMP Get(REFGUID propertySet, DWORD id, void* instanceData, DWORD instanceLength, void* data,
                     DWORD dataLength, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID propertySet, DWORD id, DWORD* support) override;

protected:
    CQuorinGenICamOutputPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result, const wchar_t* pinName,
                            OutputPinKind kind, const GUID& category, CFormatNegotiator* negotiator,
                            CriticalSection* cameraAccessLock);

    // A frame that did not reach downstream: replaced before delivery, lost by the camera, not
    // converted, or refused by downstream.
    void OnFrameDropped();

    CFormatNegotiator* const m_negotiator;
    CriticalSection* const m_cameraAccessLock;

    // The connection type m_mt is the filter lock's while the pin is stopped. While a run goes on,
    // its streaming thread changes it when downstream asks for a new format, under this lock
    // rather than the filter lock, which a stop holds while it waits for that thread; the graph's
    // threads that may read it meanwhile take this lock too.
    slimsync::SlimMutex m_typeLock;

    // Both counters from the same start, the last Active.
    slimsync::SlimMutex m_statsLock;
    double m_averageFrameRate = 0.0;
    int64_t m_framesDelivered = 0;
    int64_t m_framesDropped = 0;
    DWORD m_startTick = 0;

private:
    HRESULT UpdateOutputFormat(bool reset);
    bool PreparationFailedRecently() const;

    struct StreamingThreadStart;

    static unsigned __stdcall StreamingThreadProc(void* start);
    void StreamingLoop(LatestFrame& frames);
    // The type downstream attached to the sample, if any, becomes the connection's.
    void AdoptFormatChange(IMediaSample* sample);
    // A frame the converter refuses fills no sample: the result says so.
    HRESULT FillSample(IMediaSample* sample, const CameraFrame& frame, bool discontinuity);
    HRESULT ConvertFrame(const CameraFrame& frame, BYTE* data, long size);
    // The stream time at which the frame was captured; false when the filter runs on no clock.
    bool CaptureStreamTime(const CameraFrame& frame, REFERENCE_TIME& time);
    void CountDelivered();
    HRESULT StopStreamingThread();
    bool CameraWasLost();
    // A camera start or stop that failed: logged, and told to the graph as EC_ERRORABORT.
    void ReportCameraFault(HRESULT error, const char* what);

    const OutputPinKind m_kind;
    const GUID m_category;

    // Negotiated output, derived from m_mt: by the graph's threads under the filter lock while the
    // pin is stopped, by the streaming thread (its only reader) when downstream changes the format.
    // Its threads share the large frames' conversion with the streaming thread.
    CFormatConverter m_converter{ConversionThreads::ForFramePath()};
    std::atomic<bool> m_connected{false};  // read on the acquisition thread
    int32_t m_outWidth = 0;
    int32_t m_outHeight = 0;
    int32_t m_outStride = 0;
    FormatIndex m_outFormatIndex = FormatIndex::kNone;
    ULONGLONG m_preparationFailedAt = 0;  // GetTickCount64 of the last failed preparation
    long m_outImageSize = 0;              // a sample's actual data length

    slimsync::SlimMutex m_timeLock;
    int64_t m_frameNumber = 0;
    int64_t m_streamTime = 0;
    double m_currentInterval = 40.0;
    double m_frameInterval = 40.0;

    slimsync::SlimMutex m_bufferLock;
    // The running streaming thread's frames, between Active and Inactive; shared with the thread.
    std::shared_ptr<LatestFrame> m_run;

    // A thread that does not end within the stop's wait runs on by itself: it holds a reference on
    // the filter (and so on this pin) and its own run, so nothing it uses goes away under it.
    UniqueHandle m_streamThread;
};
