// IPersistStream's record: the identifier of the open camera, so that a host that saved its graph
// opens the same camera when it loads the graph again. After the kit's version header come 100
// bytes: the identifier in the thread's ANSI code page, ended and padded with 0 bytes; with no
// camera open the record is left out.
#include <windows.h>
#include <oleauto.h>
#include <vfwmsgs.h>

#include <cstring>
#include <cwchar>
#include <mutex>

#include "common/bstr.h"
#include "common/comerror.h"
#include "filter/sourcefilter.h"
#include "platform/dshow/autolock.h"

namespace {

constexpr ULONG kRecordBytes = 100;

// The open camera's identifier; empty with no camera open.
HRESULT SelectedIdentifier(CQuorinCamera& camera, UniqueBstr* identifier) {
    BSTR text = nullptr;
    const HRESULT hr = camera.GetSelectedCameraID(&text);
    identifier->reset(text);
    return hr == E_OUTOFMEMORY ? hr : S_OK;
}

bool SameText(BSTR a, BSTR b) {
    const UINT length = SysStringLen(a);
    return length == SysStringLen(b) && wmemcmp(a, b, length) == 0;
}

}  // namespace

int CQuorinGenICamSourceFilter::SizeMax() {
    return kRecordBytes;
}

HRESULT CQuorinGenICamSourceFilter::WriteToStream(IStream* stream) {
    return ComBoundary([&] {
        const std::lock_guard access(m_cameraAccessLock);
        UniqueBstr identifier;
        HRESULT hr = SelectedIdentifier(m_camera, &identifier);
        if (FAILED(hr))
            return hr;
        // An identifier the record cannot hold is left out, as if no camera were open.
        const UINT length = SysStringLen(identifier.get());
        if (length == 0 || length >= kRecordBytes)
            return S_OK;

        char record[kRecordBytes] = {};
        const GenICam::gcstring ansi = SdkStringFromBstr(identifier.get());
        if (ansi.size() >= kRecordBytes)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        memcpy(record, ansi.c_str(), ansi.size());
        ULONG written = 0;
        hr = stream->Write(record, kRecordBytes, &written);
        if (FAILED(hr))
            return hr;
        return written == kRecordBytes ? S_OK : STG_E_MEDIUMFULL;
    });
}

HRESULT CQuorinGenICamSourceFilter::ReadFromStream(IStream* stream) {
    return ComBoundary([&] {
        // The filter lock keeps connections from being made or broken until the camera is settled.
        const CAutoLock state(FilterLock());
        const std::lock_guard access(m_cameraAccessLock);

        char record[kRecordBytes] = {};
        ULONG read = 0;
        // A short read may come with S_FALSE: only a failure is one.
        HRESULT hr = stream->Read(record, kRecordBytes, &read);
        if (FAILED(hr))
            return hr;
        // Nothing after the header: the graph was saved with no camera open.
        if (read == 0 || read > kRecordBytes)
            return S_OK;
        // The identifier ends at the first 0 byte or with the bytes read, whichever comes first.
        const size_t length = strnlen(record, read);
        if (length == 0)
            return S_OK;

        const UniqueBstr saved = BstrFromSdkString(GenICam::gcstring(record, length));
        UniqueBstr open;
        hr = SelectedIdentifier(m_camera, &open);
        if (FAILED(hr))
            return hr;
        if (SameText(saved.get(), open.get()))
            return S_OK;
        // The acquisition thread of a connected pin uses the open camera: it stays.
        if (IsAnyPinConnected())
            return VFW_E_WRONG_STATE;

        if (FAILED(m_camera.SelectCameraByID(saved.get())) && SysStringLen(open.get()) > 0) {
            // A camera missing from the list leaves the open one open; one that could not be opened has
            // closed it, and the filter goes back to it.
            UniqueBstr now;
            if (SUCCEEDED(SelectedIdentifier(m_camera, &now)) && SysStringLen(now.get()) == 0) {
                m_camera.SelectCameraByID(open.get());
            }
        }
        // A saved camera that is gone does not make the graph fail to load.
        return S_OK;
    });
}
