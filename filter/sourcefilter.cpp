/*
 * Builds the source filter around one opened camera and answers the host's queries for interfaces,
 * pins, state and property pages. The constructor opens a camera first, then creates the two pins
 * over the shared negotiator and lock, and last registers the callbacks. If no camera opens it
 * stops early and both pin pointers stay null, a case that GetPin passes on and FindPin allows
 * for. Interface queries are answered by the filter itself, by the control objects or by the base
 * class.
 */
#include "filter/sourcefilter.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <cwchar>
#include <mutex>

#include "common/classids.h"
#include "common/log.h"
#include "common/uniquehandle.h"

namespace {

// GetPages copies this array whole and takes its count from it, so a page added here is offered
// without further change.
const GUID kFilterPages[] = {
    CLSID_QuorinCameraSetupPage,
    CLSID_VideoProcAmpPropertyPage,
    CLSID_CameraControlPropertyPage,
};

}  // namespace

CQuorinGenICamSourceFilter::CQuorinGenICamSourceFilter(IUnknown* outer, HRESULT* result, REFCLSID clsid,
                                                       int32_t preferredCamera)
    : CBaseFilter(L"Quorin GenICam Source", outer, this, clsid), CPersistStream(outer, result) {
    std::lock_guard access(m_cameraAccessLock);
    m_negotiator = std::make_unique<CFormatNegotiator>(&m_camera);
    if (const HRESULT opened = OpenFreeCamera(preferredCamera); FAILED(opened)) {
        if (result)
            *result = opened;
        return;
    }
    m_pCapturePin =
        std::make_unique<CQuorinGenICamCapturePin>(this, this, result, m_negotiator.get(), &m_cameraAccessLock);
    m_pPreviewPin =
        std::make_unique<CQuorinGenICamPreviewPin>(this, this, result, m_negotiator.get(), &m_cameraAccessLock);
    m_camera.AddSampleCallback(m_pCapturePin.get());
    m_camera.AddSampleCallback(m_pPreviewPin.get());
    // The reporter is declared before the camera in the class, so it is destroyed after the camera
    // that calls it.
    m_camera.SetEventCallback(&m_eventReporter);
}

// Tries the cameras one by one under a single camera lock and stops at the first that opens.
HRESULT CQuorinGenICamSourceFilter::OpenFreeCamera(int32_t preferredCamera) {
    auto cameraLock = m_camera.LockCamera();
    const int32_t count = m_camera.GetCameraCount();
    if (count == 0)
        return E_FAIL;
    // Device N is camera N when it can be; the others follow in list order.
    const bool preferred = preferredCamera > 0 && preferredCamera < count;
    // Attempt -1 stands for the preferred camera, which is skipped when its own turn comes. With 3
    // cameras and preference 2 the order is 2, 0, 1; preference 0 or 5 gives plain 0, 1, 2.
    for (int32_t attempt = preferred ? -1 : 0; attempt < count; ++attempt) {
        if (preferred && attempt == preferredCamera)
            continue;
        const int32_t index = attempt < 0 ? preferredCamera : attempt;
        const HRESULT selected = m_camera.SelectCamera(index);
        // Success codes other than S_OK also move on to the next camera.
        if (selected == S_OK)
            return S_OK;
        // Exhausted memory is the filter's failure, not this camera's: the next one would fare no
        // better.
        if (selected == E_OUTOFMEMORY)
            return E_OUTOFMEMORY;
    }
    LogCamera(LogLevel::Error, "Failed to select free camera.");
    return E_FAIL;
}

CQuorinGenICamSourceFilter::~CQuorinGenICamSourceFilter() {
    // The guard ends with this body, before the members are destroyed, so the lock is free again
    // when its own turn comes.
    std::lock_guard access(m_cameraAccessLock);
    m_camera.SelectCameraByID(L"");
}

STDMETHODIMP CQuorinGenICamSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IQuorinGenICamSource) {
        return GetInterface(static_cast<IQuorinGenICamSource*>(this), ppv);
    }
    if (riid == IID_IQuorinGenICamConfigControl) {
        return GetInterface(static_cast<IQuorinGenICamConfigControl*>(this), ppv);
    }
    if (riid == IID_IAMVideoProcAmp)
        return m_controls.QueryVideoProcAmp(ppv);
    if (riid == IID_IAMCameraControl)
        return m_controls.QueryCameraControl(ppv);
    if (riid == IID_ISpecifyPropertyPages) {
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    }
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (riid == IID_IAMVideoControl)
        return GetInterface(static_cast<IAMVideoControl*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The pointer is borrowed: no reference is added, so FindPin adds one before handing a pin out.
CBasePin* CQuorinGenICamSourceFilter::GetPin(int index) {
    switch (index) {
        case 0:
            return m_pCapturePin.get();
        case 1:
            return m_pPreviewPin.get();
        default:
            return nullptr;
    }
}

STDMETHODIMP CQuorinGenICamSourceFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!id)
        return E_POINTER;
    CBasePin* found = nullptr;
    for (int index = 0; index < 2 && !found; ++index) {
        CBasePin* candidate = GetPin(index);
        LPWSTR candidateId = nullptr;
        if (!candidate || FAILED(candidate->QueryId(&candidateId)))
            continue;
        // QueryId allocates the text for its caller; the owner frees it on each pass, match or
        // not.
        const UniqueTaskMem<wchar_t> owned(candidateId);
        if (wcscmp(candidateId, id) == 0)
            found = candidate;
    }
    // Otherwise a position: "1" the Preview pin, "0" or text without leading digits the Capture pin.
    if (!found)
        found = GetPin(_wtoi(id));
    // A number that is no position, such as "2" or "-1", ends here.
    if (!found)
        return VFW_E_NOT_FOUND;
    *pin = found;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetState(DWORD milliseconds, FILTER_STATE* state) {
    if (!state)
        return E_POINTER;
    const HRESULT hr = CBaseFilter::GetState(milliseconds, state);
    // While paused, whatever the base class returned is replaced; in other states its result
    // passes through.
    return *state == State_Paused ? VFW_S_CANT_CUE : hr;
}

STDMETHODIMP CQuorinGenICamSourceFilter::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    pages->cElems = ARRAYSIZE(kFilterPages);
    // The host frees the array with CoTaskMemFree, so it must come from the COM allocator and
    // cannot point at kFilterPages.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(kFilterPages)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    CopyMemory(pages->pElems, kFilterPages, sizeof(kFilterPages));
    return S_OK;
}
