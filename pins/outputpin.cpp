/*
 * Implements an output pin that leaves all format questions to the negotiator it shares with the
 * other pin, and keeps for itself the layout derived from the connected type. A connection runs
 * through CheckMediaType, SetMediaType and CompleteConnect: the camera is tested, then set, and
 * its acquisition is prepared last. BreakConnect undoes this and gives the acquisition back once
 * neither pin is connected. The connected flag decides whether a type is tested on the camera or
 * compared with the current one. Method bodies that call the negotiator run inside ComBoundary.
 */
#include "pins/outputpin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "camera/camera.h"
#include "common/comerror.h"
#include "pins/mediatypevalidation.h"
#include "platform/dshow/adoptreference.h"
#include "platform/dshow/autolock.h"
#include "platform/dshow/mediatypes.h"
#include "platform/dshow/slimallocator.h"

namespace {

constexpr double kUnconnectedInterval = 40.0;  // milliseconds
// In units of 100 ns, so 400000 is the same 40 ms as the unconnected interval. It stands in when
// the type gives no positive frame time.
constexpr REFERENCE_TIME kDefaultAvgTimePerFrame = 400000;
constexpr ULONG kPinIdBytes = 100;
// After a connection whose acquisition could not be prepared, the pin offers and accepts no type
// for this long: the graph's connect, which would try every type through every intermediate
// filter it knows, fails at once, and a host that tries again later gets a new attempt.
constexpr ULONGLONG kPreparationRetryMs = 1000;
// One sample being delivered, one on its way back from downstream, one free: the streaming thread
// does not wait for the allocator at every frame.
constexpr long kDeliveryBuffers = 3;

}  // namespace

CQuorinGenICamOutputPin::CQuorinGenICamOutputPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* result,
                                                 const wchar_t* pinName, OutputPinKind kind, const GUID& category,
                                                 CFormatNegotiator* negotiator, CriticalSection* cameraAccessLock)
    : CBaseOutputPin(nullptr, filter, filterLock, result, pinName),
      m_negotiator(negotiator),
      m_cameraAccessLock(cameraAccessLock),
      m_kind(kind),
      m_category(category) {}

CQuorinGenICamOutputPin::~CQuorinGenICamOutputPin() {
    // The thread works on this pin's members, so it has to end before they are destroyed.
    if (m_streamThread)
        StopStreamingThread();
}

STDMETHODIMP CQuorinGenICamOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // Hosts ask for this interface to read the pin's category, which Get answers.
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CQuorinGenICamOutputPin::GetMediaType(int position, CMediaType* mediaType) {
    return ComBoundary([&] {
        if (!mediaType)
            return E_POINTER;
        if (position < 0)
            return E_INVALIDARG;
        // The failure check comes first, so that during the retry pause the negotiator is not
        // asked at all. An exhausted list ends with a success code, which enumerators take as the
        // normal end.
        if (PreparationFailedRecently() || position >= m_negotiator->CountOfferedTypes()) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return m_negotiator->OfferedTypeAt(position, mediaType);
    });
}

HRESULT CQuorinGenICamOutputPin::CheckMediaType(const CMediaType* mediaType) {
    return ComBoundary([&] {
        if (!mediaType)
            return E_POINTER;
        // Before the connection the camera decides, without being allowed to change its pixel
        // format. Afterwards only the type already in use passes, because this check no longer
        // asks the camera.
        if (!m_connected) {
            if (PreparationFailedRecently())
                return VFW_E_TYPE_NOT_ACCEPTED;
            if (!AnnouncesItsImageSize(*mediaType))
                return VFW_E_TYPE_NOT_ACCEPTED;
            return m_negotiator->TestMediaType(mediaType, false);
        }
        std::lock_guard lock(m_typeLock);
        return *mediaType == m_mt ? S_OK : E_INVALIDARG;
    });
}

HRESULT CQuorinGenICamOutputPin::SetMediaType(const CMediaType* mediaType) {
    return ComBoundary([&] {
        if (!mediaType)
            return E_POINTER;
        // The camera goes first: if it refuses, the base class never stores the type.
        // UpdateOutputFormat has to come last because it reads the stored m_mt, not the argument.
        HRESULT hr = m_negotiator->ApplyMediaType(mediaType, false);
        if (FAILED(hr))
            return hr;
        hr = CBaseOutputPin::SetMediaType(mediaType);
        if (FAILED(hr))
            return hr;
        return UpdateOutputFormat(false);
    });
}

// Derives the layout fields from m_mt, or clears them when reset is true. The frame interval has
// its own lock, m_timeLock, in both branches.
HRESULT CQuorinGenICamOutputPin::UpdateOutputFormat(bool reset) {
    if (reset) {
        m_outWidth = m_outHeight = m_outStride = 0;
        m_outFormatIndex = FormatIndex::kNone;
        m_outImageSize = 0;
        std::lock_guard lock(m_timeLock);
        m_frameInterval = kUnconnectedInterval;
        return S_OK;
    }

    const BITMAPINFOHEADER* header = BitmapHeaderOf(m_mt);
    if (!header)
        return E_FAIL;
    REFERENCE_TIME interval = AvgTimePerFrameOf(m_mt);
    if (interval < 1)
        interval = kDefaultAvgTimePerFrame;
    {
        std::lock_guard lock(m_timeLock);
        // From 100 ns units to milliseconds: 333333 gives 33.3333 ms, about 30 frames a second.
        m_frameInterval = interval / 10000.0;
    }
    m_outWidth = header->biWidth;
    m_outHeight = header->biHeight;
    // The index must be set before the stride and image size, which are both computed from it.
    m_outFormatIndex = m_converter.IndexFromMediaType(&m_mt);
    m_outStride = static_cast<int32_t>(m_converter.GetStride(m_outFormatIndex, static_cast<uint32_t>(m_outWidth)));
    m_outImageSize = static_cast<long>(m_converter.GetImageSize(m_outFormatIndex, header));
    return S_OK;
}

HRESULT CQuorinGenICamOutputPin::CompleteConnect(IPin* receivePin) {
    return ComBoundary([&] {
        HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
        if (FAILED(hr))
            return hr;
        {
            // The camera access lock covers only the preparation and is released before the
            // negotiator is told of the connection.
            std::lock_guard lock(*m_cameraAccessLock);
            hr = m_negotiator->Camera()->PrepareAcquisition();
        }
        if (FAILED(hr)) {
            // Starts the pause during which GetMediaType and CheckMediaType turn everything down.
            m_preparationFailedAt = GetTickCount64();
            return hr;
        }
        m_negotiator->SetConnected(m_kind, true);
        UpdateOutputFormat(false);
        // Set only after everything else succeeded, since BreakConnect takes it as proof that
        // there is an acquisition share to give back.
        m_connected = true;
        return S_OK;
    });
}

bool CQuorinGenICamOutputPin::PreparationFailedRecently() const {
    // Zero means that no preparation has failed. After a failure at tick 5000 the answer is true
    // up to tick 5999 and false from 6000 on; nothing needs to clear the time stamp.
    return m_preparationFailedAt != 0 && GetTickCount64() - m_preparationFailedAt < kPreparationRetryMs;
}

HRESULT CQuorinGenICamOutputPin::BreakConnect() {
    return ComBoundary([&] {
        // The kit also breaks a connection attempt that failed; only a pin that completed its
        // connection counts, and the acquisition both pins share is given back only once neither is
        // connected: the other pin goes on streaming.
        if (m_connected) {
            m_connected = false;
            std::lock_guard lock(*m_cameraAccessLock);
            // This pin must be marked as disconnected before the question below, or it would count
            // itself and the acquisition would never be released.
            m_negotiator->SetConnected(m_kind, false);
            if (!m_negotiator->IsAnyPinConnected())
                m_negotiator->Camera()->ReleaseAcquisition();
        }
        // Done for failed attempts too, because SetMediaType has already filled the layout fields
        // by then.
        UpdateOutputFormat(true);
        return CBaseOutputPin::BreakConnect();
    });
}

HRESULT CQuorinGenICamOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    return ComBoundary([&] {
        if (!pin || !allocator)
            return E_POINTER;
        *allocator = nullptr;
        // The system allocator costs the streaming thread a wineserver round trip per GetBuffer and
        // per release under Wine; ours does not. A pin that insists on its own refuses ours.
        IMemAllocator* created = nullptr;
        if (SUCCEEDED(CSlimAllocator::Create(&created))) {
            // The smart pointer takes over the reference from Create. On success Detach passes it
            // to the caller; on refusal it is released at the end of this block, before the base
            // class makes its own choice.
            Microsoft::WRL::ComPtr<IMemAllocator> slim = AdoptReference(created);
            if (SUCCEEDED(OfferAllocator(pin, slim.Get()))) {
                *allocator = slim.Detach();
                return S_OK;
            }
        }
        return CBaseOutputPin::DecideAllocator(pin, allocator);
    });
}

HRESULT CQuorinGenICamOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    return ComBoundary([&] {
        if (!allocator || !properties)
            return E_POINTER;
        CAutoLock lock(m_pLock);
        const BITMAPINFOHEADER* header = BitmapHeaderOf(m_mt);
        if (!header)
            return E_FAIL;
        // The request is only ever raised: a downstream wish for 1 buffer becomes 3, a wish for 8
        // stays 8.
        properties->cBuffers = std::max(properties->cBuffers, kDeliveryBuffers);
        // Downstream may ask for larger buffers; the samples still carry the image's length.
        properties->cbBuffer =
            std::max(properties->cbBuffer,
                     static_cast<long>(m_converter.GetImageSize(m_converter.IndexFromMediaType(&m_mt), header)));
        ALLOCATOR_PROPERTIES actual = {};
        const HRESULT hr = allocator->SetProperties(properties, &actual);
        if (FAILED(hr))
            return hr;
        // An allocator may report success and still grant less than requested, so the size
        // actually granted decides. A smaller buffer could not hold the image.
        return actual.cbBuffer >= properties->cbBuffer ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CQuorinGenICamOutputPin::QueryId(LPWSTR* id) {
    // The caller owns the returned string and frees it with CoTaskMemFree. The 100 bytes hold 49
    // characters and the terminator; a longer name is cut off, not refused.
    if (!id)
        return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(kPinIdBytes));
    if (!*id)
        return E_OUTOFMEMORY;
    wcsncpy_s(*id, kPinIdBytes / sizeof(wchar_t), Name().c_str(), _TRUNCATE);
    return S_OK;
}

STDMETHODIMP CQuorinGenICamOutputPin::ConnectionMediaType(AM_MEDIA_TYPE* mediaType) {
    if (!mediaType)
        return E_POINTER;
    // The lock order here is m_pLock, then m_typeLock; code that needs both has to keep it, or two
    // threads could block each other.
    CAutoLock lock(m_pLock);
    std::lock_guard typeLock(m_typeLock);
    return CBaseOutputPin::ConnectionMediaType(mediaType);
}

STDMETHODIMP CQuorinGenICamOutputPin::Set(REFGUID, DWORD, void*, DWORD, void*, DWORD) {
    return E_NOTIMPL;
}

// Answers a single question, the pin's category. A caller may pass only returned to learn the
// size, 16 bytes, or only data to get the value. With both given and a buffer that is too short,
// the size is still written before the call fails.
STDMETHODIMP CQuorinGenICamOutputPin::Get(REFGUID propertySet, DWORD id, void*, DWORD, void* data, DWORD dataLength,
                                          DWORD* returned) {
    if (propertySet != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (!data && !returned)
        return E_POINTER;
    if (returned)
        *returned = sizeof(GUID);
    if (data) {
        if (dataLength < sizeof(GUID))
            return E_UNEXPECTED;
        *static_cast<GUID*>(data) = m_category;
    }
    return S_OK;
}

STDMETHODIMP CQuorinGenICamOutputPin::QuerySupported(REFGUID propertySet, DWORD id, DWORD* support) {
    if (propertySet != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    // The category can be read but not written, in line with Set, which refuses every call.
    if (support)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}
