/*
 * Saves a device filter to a file and makes a new one from it. The stream holds the filter's class
 * ID followed by its own state, so loading needs no device name or moniker, only the class
 * registered on this machine.
 */
#include "tools/capture/devicestate.h"

#include <objbase.h>
#include <ole2.h>
#include <shlwapi.h>

#include <memory>

#include "common/uniquehandle.h"
#include "tools/capture/errortext.h"

using Microsoft::WRL::ComPtr;

namespace {

HRESULT OpenFileStream(const std::wstring& path, DWORD mode, ComPtr<IStream>* stream) {
    return SHCreateStreamOnFileEx(path.c_str(), mode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                                  stream->ReleaseAndGetAddressOf());
}

}  // namespace

std::wstring RegisteredName(IBaseFilter* filter, const std::wstring& fallback) {
    CLSID clsid = {};
    LPOLESTR name = nullptr;
    if (SUCCEEDED(filter->GetClassID(&clsid)) && SUCCEEDED(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, &name)) &&
        name) {
        // Frees the name on return, after the returned string has been built from it.
        const UniqueTaskMem<wchar_t> owned(name);
        return name;
    }
    return fallback;
}

void SaveDeviceState(IBaseFilter* device, const std::wstring& deviceName, const std::wstring& path) {
    ComPtr<IPersistStream> persist;
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&persist)))) {
        throw CaptureError(L"the device \"" + deviceName +
                           L"\" keeps no state to save "
                           L"(IPersistStream); leave out --save-state");
    }
    // Written beside the file first, so that a failed save leaves an earlier file whole.
    const std::wstring partial = path + L".partial";
    // Declared outside the block, whose end releases the stream: the file is open for exclusive
    // use and must be closed before it can be moved or deleted.
    HRESULT hr;
    {
        ComPtr<IStream> stream;
        ThrowIfFailed(OpenFileStream(partial, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, &stream),
                      L"the state cannot be written to \"" + path + L"\"");
        hr = OleSaveToStream(persist.Get(), stream.Get());
    }
    if (SUCCEEDED(hr) && !MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
    }
    if (FAILED(hr)) {
        DeleteFileW(partial.c_str());
        // Always throws here, as hr is a failure, whether from the save or from the move.
        ThrowIfFailed(hr, L"the state of \"" + deviceName + L"\" cannot be saved to \"" + path + L"\"");
    }
}

ComPtr<IBaseFilter> LoadDeviceState(const std::wstring& path) {
    ComPtr<IStream> stream;
    ThrowIfFailed(OpenFileStream(path, STGM_READ | STGM_SHARE_DENY_WRITE, &stream),
                  L"the state file \"" + path + L"\" cannot be read");
    ComPtr<IBaseFilter> device;
    const HRESULT hr = OleLoadFromStream(stream.Get(), IID_PPV_ARGS(&device));
    // The first 16 bytes are read as a class ID whatever the file holds, so a file of another kind
    // usually ends here as an unknown class. That is why the message names both causes.
    if (hr == REGDB_E_CLASSNOTREG) {
        throw CaptureError(L"\"" + path +
                           L"\" is no device state, or names a device that is not "
                           L"registered here");
    }
    ThrowIfFailed(hr, L"\"" + path + L"\" holds no state the device can load");
    return device;
}
