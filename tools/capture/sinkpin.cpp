#include "tools/capture/sinkpin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include "platform/dshow/mediatypes.h"
#include "tools/capture/videoformat.h"

CFrameSinkPin::CFrameSinkPin(CBaseFilter* filter, CCritSec* lock, FrameWriter* writer,
                             FrameTally* tally, std::optional<GUID> subtype)
    : CBasePin(L"Frame sink input", filter, lock, nullptr, L"Input", PINDIR_INPUT),
      m_writer(writer),
      m_tally(tally),
      m_subtype(subtype) {}

STDMETHODIMP CFrameSinkPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFrameSinkPin::CheckMediaType(const CMediaType* mediaType) {
  const std::optional<VideoFormat> format = ReadVideoFormat(*mediaType);
  if (!format || mediaType->bTemporalCompression) return VFW_E_TYPE_NOT_ACCEPTED;
  if (m_subtype && format->subtype != *m_subtype) return VFW_E_TYPE_NOT_ACCEPTED;
  return m_writer->Accepts(*format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameSinkPin::GetMediaType(int position, CMediaType*) {
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

STDMETHODIMP CFrameSinkPin::EndOfStream() {
  m_tally->EndOfStream();
  return S_OK;
}

STDMETHODIMP CFrameSinkPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = nullptr;
  return VFW_E_NO_ALLOCATOR;
}

STDMETHODIMP CFrameSinkPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  return allocator ? S_OK : E_POINTER;
}

STDMETHODIMP CFrameSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  return properties ? E_NOTIMPL : E_POINTER;
}

void CFrameSinkPin::Record(IMediaSample* sample) {
  AM_MEDIA_TYPE* changed = nullptr;
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    const bool same = CMediaType(*changed) == m_mt;
    DeleteMediaType(changed);
    if (!same) {
      m_tally->Fail(L"the device changed its format while capturing; the capture stopped");
      return;
    }
  }
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) {
    m_tally->Fail(L"the device delivered a sample without data; the capture stopped");
    return;
  }
  std::wstring error;
  if (FAILED(m_writer->Write(data, sample->GetActualDataLength(), &error))) {
    m_tally->Fail(error);
    return;
  }
  m_tally->Count();
}

STDMETHODIMP CFrameSinkPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  std::lock_guard<std::mutex> lock(m_writeMutex);
  // Frames past the limit or after a failure are taken and let go.
  if (m_tally->Wants()) Record(sample);
  return S_OK;
}

STDMETHODIMP CFrameSinkPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count && (hr = Receive(samples[*processed])) == S_OK) ++*processed;
  return hr;
}

void CFrameSinkPin::FinishWriting() {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  m_writer->Finish();
}
