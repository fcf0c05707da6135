// The camera list: the cameras every transport layer reaches, listed once, and what a host reads of
// each entry.
#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"

HRESULT CQuorinCamera::EnumerateCameras() {
    LogCamera(LogLevel::Enumeration, "Enumerating cameras");
    m_cameras.clear();
    m_transportLayers.clear();
    const HRESULT hr = SdkStep(
        CameraLogCategory(),
        [&] {
            Velto::CTlFactory& factory = Velto::CTlFactory::GetInstance();
            Velto::TlInfoList transportLayers;
            factory.EnumerateTls(transportLayers);
            for (const Velto::CTlInfo& info : transportLayers) {
                SdkStep(
                    CameraLogCategory(),
                    [&] {
                        // Owned from here on: without room in the list it goes back at once.
                        UniqueTransportLayer owned(factory.CreateTl(info), {});
                        if (!owned)
                            return;
                        m_transportLayers.push_back(std::move(owned));
                        Velto::ITransportLayer* transportLayer = m_transportLayers.back().get();
                        const int32_t position = int32_t(m_transportLayers.size() - 1);
                        LogCamera(LogLevel::Enumeration, "Enumerating %hs cameras.",
                                  transportLayer->GetTlInfo().GetFriendlyName().c_str());
                        Velto::DeviceInfoList devices;
                        transportLayer->EnumerateDevices(devices, true);
                        for (const Velto::CDeviceInfo& device : devices)
                            m_cameras.push_back({BstrFromSdkString(device.GetFriendlyName()),
                                                 BstrFromSdkString(device.GetFullName()), position});
                    },
                    "Failed to enumerate cameras: %hs");
            }
        },
        "Failed to initialize camera list: %hs");
    LogCamera(LogLevel::Enumeration, "Enumerated cameras, hr=0x%X", unsigned(hr));
    return hr;
}

void CQuorinCamera::ReleaseTransportLayers(bool lastCameraObject) {
    if (!lastCameraObject) {
        for (UniqueTransportLayer& transportLayer : m_transportLayers)
            transportLayer.release();
    }
    // One transport layer that cannot be released does not keep the others.
    m_transportLayers.clear();
}

int32_t CQuorinCamera::GetCameraCount() {
    std::lock_guard guard(m_cameraLock);
    return int32_t(m_cameras.size());
}

HRESULT CQuorinCamera::CopyEntryText(int32_t index, BSTR* text, UniqueBstr CameraEntry::*field) {
    if (!text)
        return E_POINTER;
    std::lock_guard guard(m_cameraLock);
    if (index < 0 || index >= int32_t(m_cameras.size()))
        return E_INVALIDARG;
    return OutOfMemoryAsResult([&] { *text = CopyBstr((m_cameras[size_t(index)].*field).get()).release(); });
}

HRESULT CQuorinCamera::GetCameraFriendlyName(int32_t index, BSTR* name) {
    return CopyEntryText(index, name, &CameraEntry::friendlyName);
}

HRESULT CQuorinCamera::GetCameraID(int32_t index, BSTR* identifier) {
    return CopyEntryText(index, identifier, &CameraEntry::identifier);
}
