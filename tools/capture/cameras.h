#pragma once
// The cameras behind one of the module's device entries, reached through IQuorinGenICamSource.
// Other devices have no such interface: for them there is nothing to list or choose.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

#include "quorin.h"

struct CameraEntry {
    std::wstring identifier;
    std::wstring friendlyName;
};

// The interface when the filter offers it, else null.
Microsoft::WRL::ComPtr<IQuorinGenICamSource> CameraSelection(IUnknown* filter);

std::vector<CameraEntry> ListCameras(IQuorinGenICamSource* source);

// The identifier of the open camera, or nothing when no camera is open.
std::optional<std::wstring> SelectedCamera(IQuorinGenICamSource* source);

// Opens the camera named by `choice`: its position in the list, its identifier or its friendly
// name. Throws CaptureError naming what failed. Returns the camera chosen.
CameraEntry SelectCamera(IQuorinGenICamSource* source, const std::wstring& choice);

// For a capture from `filter`: opens the camera `choice` names, or with an empty choice keeps the
// one the filter opened by itself. The camera's friendly name, or an empty name for devices without
// camera selection. Throws CaptureError ("no camera: ...") when no camera is open.
std::wstring ChooseCamera(IUnknown* filter, const std::wstring& deviceName, const std::wstring& choice);
