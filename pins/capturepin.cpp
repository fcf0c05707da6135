/*
 * Answers the interfaces a host queries on the capture pin beyond those of the shared output pin.
 * Format calls are passed on to private methods inside ComBoundary. The frame counters are read
 * under m_statsLock, and the average frame size is worked out from the current media type under
 * m_typeLock.
 */
#include "pins/capturepin.h"

#include <uuids.h>

#include <cstdlib>
#include <mutex>

#include "common/comerror.h"
#include "platform/dshow/autolock.h"
#include "platform/dshow/mediatypes.h"

CQuorinGenICamCapturePin::CQuorinGenICamCapturePin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result,
                                                   CFormatNegotiator* negotiator, CriticalSection* cameraAccessLock)
    : CQuorinGenICamOutputPin(filter, filterLock, result, L"Capture", OutputPinKind::Capture, PIN_CATEGORY_CAPTURE,
                              negotiator, cameraAccessLock) {}

STDMETHODIMP CQuorinGenICamCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ISpecifyPropertyPages) {
        // The class has several COM bases, so the cast picks the interface pointer that matches
        // riid. GetInterface adds the reference the caller must release.
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    }
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IAMDroppedFrames)
        return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
    return CQuorinGenICamOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CQuorinGenICamCapturePin::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    pages->cElems = 1;
    // The caller frees this array with CoTaskMemFree, so it has to come from the COM task
    // allocator.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_VideoStreamConfigPropertyPage;
    return S_OK;
}

STDMETHODIMP CQuorinGenICamCapturePin::SetFormat(AM_MEDIA_TYPE* mediaType) {
    return ComBoundary([&] { return ChangeStreamFormat(mediaType); });
}

STDMETHODIMP CQuorinGenICamCapturePin::GetFormat(AM_MEDIA_TYPE** mediaType) {
    return ComBoundary([&] { return CurrentStreamFormat(mediaType); });
}

STDMETHODIMP CQuorinGenICamCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    return ComBoundary([&] { return CountStreamCaps(count, size); });
}

STDMETHODIMP CQuorinGenICamCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** mediaType, BYTE* caps) {
    return ComBoundary([&] { return StreamCapsAt(index, mediaType, caps); });
}

STDMETHODIMP CQuorinGenICamCapturePin::GetNumDropped(long* dropped) {
    if (!dropped)
        return E_POINTER;
    // This method and GetNumNotDropped lock separately, so a host that calls both while streaming
    // may get counts from different moments.
    std::lock_guard lock(m_statsLock);
    *dropped = static_cast<long>(m_framesDropped);
    return S_OK;
}

STDMETHODIMP CQuorinGenICamCapturePin::GetNumNotDropped(long* notDropped) {
    if (!notDropped)
        return E_POINTER;
    std::lock_guard lock(m_statsLock);
    *notDropped = static_cast<long>(m_framesDelivered);
    return S_OK;
}

STDMETHODIMP CQuorinGenICamCapturePin::GetDroppedInfo(long, long*, long*) {
    // The output arguments are left untouched, so callers have to check the result before reading
    // them.
    return E_NOTIMPL;
}

STDMETHODIMP CQuorinGenICamCapturePin::GetAverageFrameSize(long* averageSize) {
    if (!averageSize)
        return E_POINTER;
    return ComBoundary([&] {
        std::lock_guard lock(m_typeLock);  // the streaming thread may change the format
        const BITMAPINFOHEADER* header = BitmapHeaderOf(m_mt);
        // Without a bitmap header in the current type there is no size to compute, and the output
        // stays unwritten.
        if (!header)
            return E_UNEXPECTED;
        // Rows are padded to whole 32-bit words: 641 pixels at 24 bits are 15384 bits, and (15384
        // + 31) / 32 * 4 gives 1924 bytes, so 480 rows take 923520. The 64-bit arithmetic keeps
        // the products from overflowing a long, and llabs is needed because top-down images have a
        // negative biHeight.
        const long long rowBytes = (static_cast<long long>(header->biBitCount) * header->biWidth + 31) / 32 * 4;
        *averageSize = static_cast<long>(std::llabs(rowBytes * header->biHeight));
        return S_OK;
    });
}
