// The output pins' streaming: keeping the latest camera frame, the streaming thread that turns it
// into media samples, their synthetic time stamps and quality control.
#include <windows.h>
#include <mmsystem.h>
#include <evcode.h>
#include <process.h>

#include <cstdlib>
#include <new>

#include <wrl/client.h>

#include "camera/camera.h"
#include "pins/outputpin.h"
#include "platform/dshow/autolock.h"
#include "platform/dshow/basefilter.h"
#include "platform/dshow/mediatypes.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStreamingThreadWaitMs = 10000;
constexpr double kLongestInterval = 1000.0;  // milliseconds

}  // namespace

struct CQuorinGenICamOutputPin::StreamingThreadStart {
  CQuorinGenICamOutputPin* pin;
  std::shared_ptr<StreamingRun> run;
  ComPtr<IPin> keepAlive;  // the pin's references are the filter's
};

HRESULT CQuorinGenICamOutputPin::OutputSample(const uint8_t* buffer, uint32_t width,
                                              int32_t height, int32_t stride,
                                              uint32_t formatIndex) {
  if (!m_connected) return S_OK;
  const int32_t rows = std::abs(height);
  const int32_t rowBytes = std::abs(stride);
  const uint32_t size = static_cast<uint32_t>(rows) * static_cast<uint32_t>(rowBytes);

  CAutoLock lock(&m_bufferLock);
  if (m_frameBuffer && (m_frameHeight != rows || m_frameStride != rowBytes)) m_frameBuffer.reset();
  if (!m_frameBuffer) {
    m_frameBuffer.reset(new (std::nothrow) uint8_t[size]);
    if (!m_frameBuffer) return E_OUTOFMEMORY;
    m_frameSize = size;
  }
  m_frameWidth = width;
  m_frameHeight = rows;
  m_frameStride = rowBytes;
  m_frameFormatIndex = formatIndex;
  try {
    const auto index = static_cast<int32_t>(formatIndex);
    const auto bytes = static_cast<int32_t>(size);
    // The copy keeps the handed height's sign: a top-down frame of an RGB row (negative height)
    // is stored bottom-up, the order the converter reads RGB rows in; any other frame is copied
    // as it is.
    m_converter.Convert(buffer, bytes, static_cast<int32_t>(width), rows, rowBytes, index,
                        m_frameBuffer.get(), bytes, static_cast<int32_t>(width), height, rowBytes,
                        index);
  } catch (...) {
    // The frame is kept with whatever was copied.
  }
  if (m_run) SetEvent(m_run->frameEvent.get());
  return S_OK;
}

HRESULT CQuorinGenICamOutputPin::Active() {
  {
    CAutoLock lock(&m_timeLock);
    m_streamTime = 0;
    m_currentInterval = m_frameInterval;
    m_frameNumber = 0;
  }
  {
    CAutoLock lock(&m_statsLock);
    m_averageFrameRate = 0.0;
    m_framesDelivered = 0;
    m_startTick = timeGetTime();
  }

  std::unique_ptr<StreamingThreadStart> start;
  try {
    auto run = std::make_shared<StreamingRun>();
    run->frameEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!run->frameEvent) return E_FAIL;
    start.reset(new StreamingThreadStart{this, run, this});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  {
    CAutoLock lock(&m_bufferLock);
    m_run = start->run;
  }
  const uintptr_t thread = _beginthreadex(nullptr, 0, StreamingThreadProc, start.get(), 0, nullptr);
  if (!thread) {
    CAutoLock lock(&m_bufferLock);
    m_run.reset();
    return E_FAIL;
  }
  start.release();  // the thread owns it now
  m_streamThread.reset(reinterpret_cast<HANDLE>(thread));

  HRESULT hr;
  {
    CAutoLock lock(m_cameraAccessLock);
    hr = m_negotiator->Camera()->StartAcquisition();
  }
  if (FAILED(hr)) {
    // A graph that starts its filters asynchronously does not pass this result on to the host.
    m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
  }
  return CBaseOutputPin::Active();
}

HRESULT CQuorinGenICamOutputPin::Inactive() {
  HRESULT cameraResult;
  {
    CAutoLock lock(m_cameraAccessLock);
    cameraResult = m_negotiator->Camera()->StopAcquisition();
  }
  if (FAILED(cameraResult) && CameraWasLost()) cameraResult = S_OK;  // nothing left to stop
  // Even when the camera cannot be stopped (it may be gone), the thread ends and the allocator is
  // decommitted: otherwise the thread would wait for frames for ever.
  const HRESULT threadResult = StopStreamingThread();
  const HRESULT allocatorResult = CBaseOutputPin::Inactive();
  if (FAILED(cameraResult)) return cameraResult;
  if (FAILED(threadResult)) return threadResult;
  return allocatorResult;
}

bool CQuorinGenICamOutputPin::CameraWasLost() {
  // A connected pin had a camera; it has none now only when the camera was unplugged.
  Velto::IVeltoDevice* device = nullptr;
  return FAILED(m_negotiator->Camera()->GetActiveDevice(&device));
}

HRESULT CQuorinGenICamOutputPin::StopStreamingThread() {
  if (!m_streamThread) return E_FAIL;
  {
    CAutoLock lock(&m_bufferLock);
    if (m_run) {
      m_run->stop = true;
      SetEvent(m_run->frameEvent.get());
      m_run.reset();
    }
  }
  WaitForSingleObject(m_streamThread.get(), kStreamingThreadWaitMs);
  m_streamThread.reset();
  return S_OK;
}

unsigned __stdcall CQuorinGenICamOutputPin::StreamingThreadProc(void* start) {
  std::unique_ptr<StreamingThreadStart> owned(static_cast<StreamingThreadStart*>(start));
  owned->pin->StreamingLoop(*owned->run);
  return 0;  // `owned` lets go of the filter last: this may destroy it
}

void CQuorinGenICamOutputPin::StreamingLoop(StreamingRun& run) {
  while (!run.stop) {
    WaitForSingleObject(run.frameEvent.get(), INFINITE);
    if (run.stop) return;

    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) {
      OnFrameDropped();
      continue;
    }
    {
      CAutoLock lock(&m_bufferLock);
      hr = FillSample(sample.Get());
    }
    if (SUCCEEDED(hr)) hr = Deliver(sample.Get());
    if (SUCCEEDED(hr)) {
      CountDelivered();
    } else {
      OnFrameDropped();
    }
  }
}

void CQuorinGenICamOutputPin::CountDelivered() {
  CAutoLock lock(&m_statsLock);
  ++m_framesDelivered;
  const DWORD now = timeGetTime();
  if (now > m_startTick) {
    m_averageFrameRate = static_cast<double>(m_framesDelivered) / ((now - m_startTick) / 1000.0);
  }
}

HRESULT CQuorinGenICamOutputPin::FillSample(IMediaSample* sample) {
  AM_MEDIA_TYPE* changed = nullptr;
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    // Downstream asked for a new format with this sample.
    if (SUCCEEDED(m_mt.Set(*changed))) UpdateOutputFormat(false);
    DeleteMediaType(changed);
  }

  BYTE* data = nullptr;
  const long size = sample->GetSize();
  if (SUCCEEDED(sample->GetPointer(&data)) && data && size >= 1 && m_frameBuffer) {
    try {
      m_converter.Convert(m_frameBuffer.get(), static_cast<int32_t>(m_frameSize),
                          static_cast<int32_t>(m_frameWidth), m_frameHeight, m_frameStride,
                          static_cast<int32_t>(m_frameFormatIndex), data, size, m_outWidth,
                          m_outHeight, m_outStride, static_cast<int32_t>(m_outFormatIndex));
    } catch (...) {
      // Delivered with whatever the converter wrote.
    }
  }

  CAutoLock lock(&m_timeLock);
  REFERENCE_TIME startTime = m_streamTime;
  REFERENCE_TIME endTime = startTime + static_cast<REFERENCE_TIME>(m_frameInterval * 10000);
  sample->SetTime(&startTime, &endTime);
  LONGLONG mediaStart = m_frameNumber;
  LONGLONG mediaEnd = m_frameNumber + 1;
  sample->SetMediaTime(&mediaStart, &mediaEnd);
  m_streamTime += static_cast<REFERENCE_TIME>(m_currentInterval * 10000);
  ++m_frameNumber;
  return S_OK;
}

STDMETHODIMP CQuorinGenICamOutputPin::Notify(IBaseFilter*, Quality quality) {
  CAutoLock lock(&m_timeLock);
  if (quality.Proportion > 0) {
    m_currentInterval = m_currentInterval * 1000 / quality.Proportion;
    if (m_currentInterval > kLongestInterval) m_currentInterval = kLongestInterval;
    if (m_currentInterval < m_frameInterval) m_currentInterval = m_frameInterval;
  } else {
    m_currentInterval = kLongestInterval;
  }
  if (quality.Late > 0) m_streamTime += quality.Late;
  return S_OK;
}
