#pragma once
// The input pin of CFrameSinkFilter: accepts the uncompressed video its writer can store (of the
// requested subtype only, when one was asked for) and hands every sample to the writer on the
// upstream streaming thread.

#include <windows.h>
#include <strmif.h>

#include <mutex>
#include <optional>

#include "platform/dshow/basepin.h"
#include "tools/capture/frametally.h"
#include "tools/capture/framewriter.h"

class CFrameSinkPin : public CBasePin, public IMemInputPin {
 public:
  CFrameSinkPin(CBaseFilter* filter, CCritSec* lock, FrameWriter* writer, FrameTally* tally,
                std::optional<GUID> subtype);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mediaType) override;
  HRESULT GetMediaType(int position, CMediaType* mediaType) override;

  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP EndOfStream() override;

  // IMemInputPin: the upstream pin's allocator is used.
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

  // Completes the writer's output once no sample is being written any more.
  void FinishWriting();

 private:
  void Record(IMediaSample* sample);

  FrameWriter* const m_writer;
  FrameTally* const m_tally;
  const std::optional<GUID> m_subtype;
  std::mutex m_writeMutex;  // a sample being written, against FinishWriting
};
