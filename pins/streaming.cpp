// The output pins' streaming: keeping the latest camera frame, the streaming thread that converts
// it into media samples, their flags and time stamps, and quality control.
//
// Time stamps: on a graph with a clock a sample starts at the stream time at which its frame was
// captured, as a live source's do, so that a renderer on that clock shows it at once rather than
// holding it (and with it the frames behind it) until a time that lies ahead by the graph's start
// latency. Without a clock, and so without a stream time, the times are synthetic: from 0 at each
// Active in steps of the current interval, which quality messages stretch.
#include <windows.h>
#include <mmsystem.h>
#include <evcode.h>
#include <process.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <mutex>
#include <new>

#include <wrl/client.h>

#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"
#include "common/threadname.h"
#include "pins/outputpin.h"
#include "platform/dshow/basefilter.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStreamingThreadWaitMs = 10000;
constexpr double kLongestInterval = 1000.0;  // milliseconds

}  // namespace

struct CQuorinGenICamOutputPin::StreamingThreadStart {
    CQuorinGenICamOutputPin* pin;
    std::shared_ptr<LatestFrame> frames;
    ComPtr<IPin> keepAlive;  // the pin's references are the filter's
};

void CQuorinGenICamOutputPin::OutputSample(const SharedFrame& frame) {
    // A live source delivers nothing while paused (it cannot cue): a renderer would hold the
    // sample until the run, which the frames coming meanwhile would then wait for.
    if (!m_connected || !m_pFilter->IsRunning())
        return;
    SharedFrame replaced;
    {
        std::lock_guard lock(m_bufferLock);
        if (!m_run)
            return;  // not streaming: nothing would deliver it
        replaced = m_run->Put(frame);
    }
    if (replaced)
        OnFrameDropped();
}  // a replaced frame's buffer goes back to the camera here, outside the pin's locks

void CQuorinGenICamOutputPin::FrameLost() {
    bool streaming;
    {
        std::lock_guard lock(m_bufferLock);
        streaming = m_run != nullptr;
    }
    if (streaming)
        OnFrameDropped();
}

void CQuorinGenICamOutputPin::OnFrameDropped() {
    std::lock_guard lock(m_statsLock);
    ++m_framesDropped;
}

void CQuorinGenICamOutputPin::WithdrawFrames() {
    LatestFrame::Unstarted withdrawn;
    {
        std::lock_guard lock(m_bufferLock);
        if (m_run)
            withdrawn = m_run->Withdraw();
    }
    for (int i = withdrawn.Count(); i > 0; --i)
        OnFrameDropped();
}

HRESULT CQuorinGenICamOutputPin::Active() {
    return ComBoundary([&] {
        {
            std::lock_guard lock(m_timeLock);
            m_streamTime = 0;
            m_currentInterval = m_frameInterval;
            m_frameNumber = 0;
        }
        {
            std::lock_guard lock(m_statsLock);
            m_averageFrameRate = 0.0;
            m_framesDelivered = 0;
            m_framesDropped = 0;
            m_startTick = timeGetTime();
        }

        std::unique_ptr<StreamingThreadStart> start;
        try {
            start.reset(new StreamingThreadStart{this, std::make_shared<LatestFrame>(), this});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        {
            std::lock_guard lock(m_bufferLock);
            m_run = start->frames;
        }
        const uintptr_t thread = _beginthreadex(nullptr, 0, StreamingThreadProc, start.get(), 0, nullptr);
        if (!thread) {
            std::lock_guard lock(m_bufferLock);
            m_run.reset();
            return E_FAIL;
        }
        start.release();  // the thread owns it now
        m_streamThread.reset(reinterpret_cast<HANDLE>(thread));

        HRESULT hr;
        {
            std::lock_guard lock(*m_cameraAccessLock);
            hr = m_negotiator->Camera()->StartAcquisition();
        }
        // The pin still becomes active: a graph that cannot start one of its filters is left half
        // paused (Wine's does not stop again what it paused before), and the host hears why no
        // frame comes from the graph's events instead, as it would for a camera lost while running.
        if (FAILED(hr))
            ReportCameraFault(hr, "start");
        return CBaseOutputPin::Active();
    });
}

HRESULT CQuorinGenICamOutputPin::Inactive() {
    return ComBoundary([&] {
        HRESULT cameraResult;
        {
            std::lock_guard lock(*m_cameraAccessLock);
            cameraResult = m_negotiator->Camera()->StopAcquisition();
        }
        // A camera that cannot be stopped does not keep the pin from stopping: the thread ends and
        // the allocator is decommitted, and the stop is the pin's. A lost camera has nothing to stop.
        if (FAILED(cameraResult) && !CameraWasLost())
            ReportCameraFault(cameraResult, "stop");
        const HRESULT threadResult = StopStreamingThread();
        const HRESULT allocatorResult = CBaseOutputPin::Inactive();
        if (FAILED(threadResult))
            return threadResult;
        return allocatorResult;
    });
}

void CQuorinGenICamOutputPin::ReportCameraFault(HRESULT error, const char* what) {
    LogAcquisition(LogLevel::Error, "Pin %p could not %hs the camera's acquisition, hr=0x%08lX",
                   static_cast<void*>(this), what, static_cast<unsigned long>(error));
    m_pFilter->NotifyEvent(EC_ERRORABORT, error, 0);
}

bool CQuorinGenICamOutputPin::CameraWasLost() {
    // A connected pin had a camera; it has none now only when the camera was unplugged.
    Velto::IVeltoDevice* device = nullptr;
    return FAILED(m_negotiator->Camera()->GetActiveDevice(&device));
}

HRESULT CQuorinGenICamOutputPin::StopStreamingThread() {
    if (!m_streamThread)
        return E_FAIL;
    LatestFrame::Unstarted unstarted;
    {
        std::lock_guard lock(m_bufferLock);
        if (m_run) {
            unstarted = m_run->Close();
            m_run.reset();
        }
    }
    unstarted = {};  // back to the camera before the wait
    const DWORD waited = WaitForSingleObject(m_streamThread.get(), kStreamingThreadWaitMs);
    const HRESULT result = waited == WAIT_OBJECT_0  ? S_OK
                           : waited == WAIT_TIMEOUT ? VFW_E_TIMEOUT
                                                    : HRESULT_FROM_WIN32(GetLastError());
    // A thread still running ends by itself: it holds its own references (see m_streamThread).
    m_streamThread.reset();
    if (FAILED(result)) {
        LogAcquisition(LogLevel::Error,
                       "Streaming thread of pin %p did not end within %lu ms (0x%08lX); it ends when "
                       "downstream lets it",
                       static_cast<void*>(this), kStreamingThreadWaitMs, static_cast<unsigned long>(result));
    }
    return result;
}

unsigned __stdcall CQuorinGenICamOutputPin::StreamingThreadProc(void* start) {
    std::unique_ptr<StreamingThreadStart> owned(static_cast<StreamingThreadStart*>(start));
    NameCurrentThread(L"Quorin streaming");
    // Nothing leaves a thread procedure.
    ComBoundary([&] { owned->pin->StreamingLoop(*owned->frames); });
    return 0;  // `owned` lets go of the filter last: this may destroy it
}

void CQuorinGenICamOutputPin::StreamingLoop(LatestFrame& frames) {
    bool discontinuity = true;  // until the first sample of the run is delivered
    while (SharedFrame frame = frames.Wait()) {
        ComPtr<IMediaSample> sample;
        HRESULT hr = GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, AM_GBF_NOWAIT);
        if (FAILED(hr) || !sample) {
            // The thread is about to wait for the allocator: the frame waits meanwhile where a newer
            // one may replace it, so that the camera keeps its buffers and a release never waits on
            // downstream.
            if (frames.PutBack(std::move(frame)))
                OnFrameDropped();
            hr = GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, 0);
            if (FAILED(hr) || !sample) {
                if (frames.Take())
                    OnFrameDropped();
                continue;
            }
            frame = frames.Take();
            if (!frame)
                continue;  // withdrawn, or the run ended, meanwhile
        }
        AdoptFormatChange(sample.Get());
        hr = FillSample(sample.Get(), *frame, discontinuity);
        frame.reset();  // read: the buffer goes back to the camera before delivery
        if (SUCCEEDED(hr) && SUCCEEDED(Deliver(sample.Get()))) {
            discontinuity = false;
            CountDelivered();
        } else {
            OnFrameDropped();
        }
    }
}

void CQuorinGenICamOutputPin::AdoptFormatChange(IMediaSample* sample) {
    // Downstream asks for a new format with this sample: it is the connection's from this sample
    // on. A type the sample cannot hand out leaves the format as it was.
    AM_MEDIA_TYPE* attached = nullptr;
    if (sample->GetMediaType(&attached) != S_OK || !attached)
        return;
    CMediaType changed = AdoptMediaType(attached);
    {
        std::lock_guard lock(m_typeLock);
        m_mt = std::move(changed);
    }
    // This thread is the only writer of the connection type while the run goes on.
    UpdateOutputFormat(false);
}

void CQuorinGenICamOutputPin::CountDelivered() {
    std::lock_guard lock(m_statsLock);
    ++m_framesDelivered;
    const DWORD now = timeGetTime();
    if (now > m_startTick) {
        m_averageFrameRate = static_cast<double>(m_framesDelivered) / ((now - m_startTick) / 1000.0);
    }
}

HRESULT CQuorinGenICamOutputPin::FillSample(IMediaSample* sample, const CameraFrame& frame, bool discontinuity) {
    BYTE* data = nullptr;
    const long size = sample->GetSize();
    HRESULT hr = sample->GetPointer(&data);
    if (SUCCEEDED(hr))
        hr = data && size >= 1 ? ConvertFrame(frame, data, size) : E_POINTER;
    if (FAILED(hr))
        return hr;
    // Every frame stands alone; hosts take the packet's length from the sample, not its buffer.
    sample->SetActualDataLength(std::min(size, m_outImageSize));
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(discontinuity ? TRUE : FALSE);

    std::lock_guard lock(m_timeLock);
    REFERENCE_TIME startTime = 0;
    if (!CaptureStreamTime(frame, startTime))
        startTime = m_streamTime;
    REFERENCE_TIME endTime = startTime + static_cast<REFERENCE_TIME>(m_frameInterval * 10000);
    sample->SetTime(&startTime, &endTime);
    LONGLONG mediaStart = m_frameNumber;
    LONGLONG mediaEnd = m_frameNumber + 1;
    sample->SetMediaTime(&mediaStart, &mediaEnd);
    m_streamTime += static_cast<REFERENCE_TIME>(m_currentInterval * 10000);
    ++m_frameNumber;
    return S_OK;
}

bool CQuorinGenICamOutputPin::CaptureStreamTime(const CameraFrame& frame, REFERENCE_TIME& time) {
    REFERENCE_TIME now = 0;
    if (!m_pFilter->IsRunning() || FAILED(m_pFilter->StreamTime(now)))
        return false;
    const int64_t age = frame.capturedAt ? HostTimeNow() - frame.capturedAt : 0;
    time = now - std::max<int64_t>(age, 0);
    return true;
}

HRESULT CQuorinGenICamOutputPin::ConvertFrame(const CameraFrame& frame, BYTE* data, long size) {
    // The frame's height carries its row order, the sample's height the one downstream asked for.
    return OutOfMemoryAsResult([&] {
        return m_converter.Convert(frame.data, static_cast<int32_t>(frame.Bytes()), static_cast<int32_t>(frame.width),
                                   frame.height, static_cast<int32_t>(frame.RowBytes()), frame.formatIndex, data, size,
                                   m_outWidth, m_outHeight, m_outStride, m_outFormatIndex);
    });
}

STDMETHODIMP CQuorinGenICamOutputPin::Notify(IBaseFilter*, Quality quality) {
    std::lock_guard lock(m_timeLock);
    if (quality.Proportion > 0) {
        m_currentInterval = m_currentInterval * 1000 / quality.Proportion;
        if (m_currentInterval > kLongestInterval)
            m_currentInterval = kLongestInterval;
        if (m_currentInterval < m_frameInterval)
            m_currentInterval = m_frameInterval;
    } else {
        m_currentInterval = kLongestInterval;
    }
    if (quality.Late > 0)
        m_streamTime += quality.Late;
    return S_OK;
}
