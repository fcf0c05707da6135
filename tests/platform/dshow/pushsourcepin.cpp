#include "tests/platform/dshow/pushsourcepin.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include "tests/platform/dshow/testsourceids.h"

using Microsoft::WRL::ComPtr;

namespace {

// Atomic because the streaming threads of several pins may raise it at once.
std::atomic<long> deliveredTotal{0};

BITMAPINFOHEADER Bitmap(WORD bitCount) {
    BITMAPINFOHEADER bitmap{};
    bitmap.biSize = sizeof(bitmap);
    bitmap.biWidth = kTestFrameWidth;
    bitmap.biHeight = kTestFrameHeight;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = bitCount;
    bitmap.biCompression = BI_RGB;
    bitmap.biSizeImage = kTestFrameWidth * kTestFrameHeight * bitCount / 8;
    return bitmap;
}

template <typename Header>
bool SetVideoFormat(CMediaType* mediaType, const GUID& formatType, WORD bitCount) {
    Header header{};
    header.AvgTimePerFrame = kTestFrameInterval;
    header.bmiHeader = Bitmap(bitCount);
    mediaType->SetFormatType(&formatType);
    mediaType->SetSampleSize(header.bmiHeader.biSizeImage);
    return mediaType->SetFormat(reinterpret_cast<const BYTE*>(&header), sizeof(header));
}

// The frame number, then every byte of the frame set to its low byte.
void FillFrame(BYTE* data, long size, LONGLONG frame) {
    std::memset(data, static_cast<int>(frame & 0xFF), static_cast<size_t>(size));
    std::memcpy(data, &frame, sizeof(frame));
}

}  // namespace

CPushSourcePin::CPushSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin(L"Test source output", filter, lock, result, kKitTestSourcePinName) {}

CPushSourcePin::~CPushSourcePin() {
    StopStreaming();
}

STDMETHODIMP CPushSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPushSourcePin::GetMediaType(int position, CMediaType* mediaType) {
    if (!mediaType)
        return E_POINTER;
    if (position < 0)
        return E_INVALIDARG;
    if (position >= kOfferedTypes)
        return VFW_S_NO_MORE_ITEMS;

    mediaType->InitMediaType();
    mediaType->SetType(&MEDIATYPE_Video);
    mediaType->SetTemporalCompression(FALSE);
    bool formatSet = false;
    switch (position) {
        case 0:
            mediaType->SetSubtype(&MEDIASUBTYPE_RGB24);
            formatSet = SetVideoFormat<VIDEOINFOHEADER>(mediaType, FORMAT_VideoInfo, 24);
            break;
        case 1:
            mediaType->SetSubtype(&MEDIASUBTYPE_RGB24);
            formatSet = SetVideoFormat<VIDEOINFOHEADER2>(mediaType, FORMAT_VideoInfo2, 24);
            break;
        default:
            mediaType->SetSubtype(&MEDIASUBTYPE_RGB32);
            formatSet = SetVideoFormat<VIDEOINFOHEADER>(mediaType, FORMAT_VideoInfo, 32);
            break;
    }
    return formatSet ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* mediaType) {
    for (int position = 0; position < kOfferedTypes; ++position) {
        CMediaType offered;
        if (GetMediaType(position, &offered) == S_OK && offered == *mediaType)
            return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    const auto imageSize = static_cast<long>(m_mt.lSampleSize);
    if (properties->cBuffers < 2)
        properties->cBuffers = 2;
    if (properties->cbBuffer < imageSize)
        properties->cbBuffer = imageSize;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(properties, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer >= imageSize ? S_OK : E_FAIL;
}

HRESULT CPushSourcePin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopRequested = false;
    }
    try {
        m_thread = std::thread(&CPushSourcePin::Stream, this);
    } catch (const std::system_error&) {
        CBaseOutputPin::Inactive();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPushSourcePin::Inactive() {
    StopStreaming();
    return S_OK;
}

void CPushSourcePin::StopStreaming() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopRequested = true;
    }
    m_stopSignal.notify_all();
    // Decommitting wakes a thread that waits for a free buffer.
    CBaseOutputPin::Inactive();
    m_thread.join();
}

void CPushSourcePin::Stream() {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::microseconds(kTestFrameInterval / 10);
    const auto started = Clock::now();
    for (LONGLONG frame = 0;; ++frame) {
        ComPtr<IMediaSample> sample;
        if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)))
            return;  // decommitted
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const long length = static_cast<long>(m_mt.lSampleSize);
        FillFrame(data, length, frame);
        sample->SetActualDataLength(length);
        REFERENCE_TIME start = frame * kTestFrameInterval;
        REFERENCE_TIME stop = start + kTestFrameInterval;
        sample->SetTime(&start, &stop);
        LONGLONG mediaStart = frame;
        LONGLONG mediaStop = frame + 1;
        sample->SetMediaTime(&mediaStart, &mediaStop);
        sample->SetSyncPoint(TRUE);
        if (Deliver(sample.Get()) == S_OK)
            ++deliveredTotal;
        sample.Reset();

        std::unique_lock<std::mutex> lock(m_stopMutex);
        if (m_stopSignal.wait_until(lock, started + (frame + 1) * interval, [&] { return m_stopRequested; })) {
            return;
        }
    }
}

STDMETHODIMP CPushSourcePin::Notify(IBaseFilter*, Quality quality) {
    std::lock_guard<std::mutex> lock(m_qualityMutex);
    m_lastQuality = quality;
    ++m_qualityMessages;
    return S_OK;
}

Quality CPushSourcePin::LastQuality() const {
    std::lock_guard<std::mutex> lock(m_qualityMutex);
    return m_lastQuality;
}

long CPushSourcePin::DeliveredTotal() {
    return deliveredTotal;
}

STDMETHODIMP CPushSourcePin::Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP CPushSourcePin::Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataLength, DWORD* returned) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (!data && !returned)
        return E_POINTER;
    if (returned)
        *returned = sizeof(GUID);
    if (!data)
        return S_OK;
    if (dataLength < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

STDMETHODIMP CPushSourcePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}
