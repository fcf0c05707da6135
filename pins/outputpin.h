// The part both output pins share: media types and connection through the shared negotiator, the
// kept copy of the latest camera frame, the streaming thread that converts it into media samples
// with synthetic time stamps, quality control, the pin identifier and the pin category.
//
// Threads that meet here: the camera's acquisition thread (OutputSample), the pin's streaming
// thread, and graph threads. Locks: m_bufferLock before m_timeLock; m_statsLock alone.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/samplecallback.h"
#include "camera/uniquehandle.h"
#include "conversion/formatconverter.h"
#include "pins/formatnegotiator.h"
#include "platform/dshow/autolock.h"
#include "platform/dshow/baseoutputpin.h"
#include "platform/dshow/critsec.h"

class CQuorinGenICamOutputPin : public CBaseOutputPin,
                                public IKsPropertySet,
                                public ISampleOutputCallback {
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

  // Streaming (streaming.cpp).
  HRESULT Active() override;
  HRESULT Inactive() override;
  STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
  HRESULT OutputSample(const uint8_t* buffer, uint32_t width, int32_t height, int32_t stride,
                       uint32_t formatIndex) override;

  STDMETHODIMP QueryId(LPWSTR* id) override;

  // True from a completed connection until it breaks: the camera's acquisition is prepared.
  bool HasCompletedConnection() const { return m_connected; }

  // Frames per second delivered since Active; 0 before the first.
  double AverageFrameRate() {
    CAutoLock lock(&m_statsLock);
    return m_averageFrameRate;
  }

  // IKsPropertySet: the pin category, read-only.
  STDMETHODIMP Set(REFGUID propertySet, DWORD id, void* instanceData, DWORD instanceLength,
                   void* data, DWORD dataLength) override;
  STDMETHODIMP Get(REFGUID propertySet, DWORD id, void* instanceData, DWORD instanceLength,
                   void* data, DWORD dataLength, DWORD* returned) override;
  STDMETHODIMP QuerySupported(REFGUID propertySet, DWORD id, DWORD* support) override;

 protected:
  CQuorinGenICamOutputPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result,
                          const wchar_t* pinName, OutputPinKind kind, const GUID& category,
                          CFormatNegotiator* negotiator, CCritSec* cameraAccessLock);

  // A frame that did not reach downstream; the capture pin counts them.
  virtual void OnFrameDropped() {}

  CFormatNegotiator* const m_negotiator;
  CCritSec* const m_cameraAccessLock;

  CCritSec m_statsLock;
  double m_averageFrameRate = 0.0;
  int64_t m_framesDelivered = 0;
  DWORD m_startTick = 0;

 private:
  HRESULT UpdateOutputFormat(bool reset);
  bool PreparationFailedRecently() const;
  void FreeFrameBuffer();

  // One streaming thread's run: its stop request and its frame event, shared by the pin (until it
  // stops the run) and the thread (until it ends).
  struct StreamingRun {
    UniqueHandle frameEvent;
    std::atomic<bool> stop{false};
  };
  struct StreamingThreadStart;

  static unsigned __stdcall StreamingThreadProc(void* start);
  void StreamingLoop(StreamingRun& run);
  HRESULT FillSample(IMediaSample* sample);
  void CountDelivered();
  HRESULT StopStreamingThread();
  bool CameraWasLost();

  const OutputPinKind m_kind;
  const GUID m_category;

  // Negotiated output, derived from m_mt.
  CFormatConverter m_converter;
  std::atomic<bool> m_connected{false};  // read on the acquisition thread
  int32_t m_outWidth = 0;
  int32_t m_outHeight = 0;
  int32_t m_outStride = 0;
  uint32_t m_outFormatIndex = 0xFFFFFFFF;
  ULONGLONG m_preparationFailedAt = 0;  // GetTickCount64 of the last failed preparation

  CCritSec m_timeLock;
  int64_t m_frameNumber = 0;
  int64_t m_streamTime = 0;
  double m_currentInterval = 40.0;
  double m_frameInterval = 40.0;

  CCritSec m_bufferLock;
  std::unique_ptr<uint8_t[]> m_frameBuffer;
  uint32_t m_frameSize = 0;
  uint32_t m_frameWidth = 0;
  int32_t m_frameHeight = 0;
  int32_t m_frameStride = 0;
  uint32_t m_frameFormatIndex = 0xFFFFFFFF;
  std::shared_ptr<StreamingRun> m_run;  // between Active and Inactive

  // A thread that does not end within the stop's wait runs on by itself: it holds a reference on
  // the filter (and so on this pin) and its own run, so nothing it uses goes away under it.
  UniqueHandle m_streamThread;
};
