// The open device: selecting, opening and releasing a camera, and what the other layers read of the
// open device.
#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"

// Takes no lock itself; SelectCameraByID calls it with m_cameraLock held.
HRESULT CQuorinCamera::SelectCamera(int32_t index) {
    LogCamera(LogLevel::LifeCycle, "Selecting camera %d.", index);
    // Checked before anything is released, so a bad index leaves the camera that is open now as it
    // is.
    if (index < 0 || index >= int32_t(m_cameras.size())) {
        LogCamera(LogLevel::Error, "Unable to select camera %d", index);
        return E_INVALIDARG;
    }
    // Why the camera cannot be opened (its description may be unusable) goes to the caller too.
    const HRESULT hr = OutOfMemoryAsResult([&] {
        return ReportedSdkStep(
            CameraLogCategory(), [&] { return OpenCamera(index); }, "Failed to select camera: %hs");
    });
    // An SDK failure or exhausted memory half-way: nothing stays half open.
    if (FAILED(hr) && (m_device || m_selectedIndex >= 0))
        ReleaseCamera(false);
    return hr;
}

// Releases the old camera, creates and opens the new one, builds its formats, and only then
// announces it. An exception on the way is cleaned up by SelectCamera, which releases whatever is
// still held.
HRESULT CQuorinCamera::OpenCamera(int32_t index) {
    // Runs even when the same index is selected again, so that camera is closed and opened anew.
    if (const HRESULT released = ReleaseCamera(false); FAILED(released))
        return released;
    const CameraEntry& entry = m_cameras[size_t(index)];
    const GenICam::gcstring identifier = SdkStringFromBstr(entry.identifier.get());
    // The range tests must precede the lookup: with two layers, index 2 stops at the size test and
    // never reaches the vector.
    if (entry.transportLayer < 0 || size_t(entry.transportLayer) >= m_transportLayers.size() ||
        !m_transportLayers[size_t(entry.transportLayer)]) {
        LogCamera(LogLevel::Error, "Unable to retrieve transport layer of selected camera %hs", identifier.c_str());
        return E_INVALIDARG;
    }
    if (!CreateDeviceFor(entry, index, identifier))
        return E_FAIL;

    m_device->Open(Velto::Control | Velto::Stream | Velto::Event);
    m_streamGrabber->Open();

    // Stays false when there is no node map, or the feature is missing or unreadable.
    m_chunkModeActive = false;
    if (GenApi::INodeMap* nodeMap = m_device->GetNodeMap()) {
        GenApi::CBooleanPtr chunkMode(nodeMap->GetNode("ChunkModeActive"));
        if (chunkMode.IsValid() && GenApi::IsReadable(chunkMode))
            m_chunkModeActive = chunkMode->GetValue(false, false);
    }

    HideUnsupportedPixelFormats();
    BuildFormatList();
    if (m_formats.empty()) {
        // DestroyDevice is enough here, as the device has not been announced yet. It also resets
        // m_selectedIndex, so SelectCamera finds nothing left to release.
        DestroyDevice();
        LogCamera(LogLevel::Error, "No pixel format found");
        return E_FAIL;
    }

    NotifyDeviceValid();
    // The owner carries the device it must deregister from, so it has to be reset while that
    // device still exists.
    m_removalCallback = UniqueRemovalCallback(
        Velto::RegisterRemovalCallback(m_device.get(), *this, &CQuorinCamera::OnDeviceRemoved), {m_device.get()});
    LogCamera(LogLevel::LifeCycle, "Selected camera %d (%hs)", index, identifier.c_str());
    return S_OK;
}

// Enumerates the layer's devices again and matches by full name. True means that both the device
// and its stream grabber are held but not yet opened; OpenCamera relies on that and uses them
// without a null test.
bool CQuorinCamera::CreateDeviceFor(const CameraEntry& entry, int32_t index, const GenICam::gcstring& identifier) {
    Velto::ITransportLayer* transportLayer = m_transportLayers[size_t(entry.transportLayer)].get();
    Velto::DeviceInfoList devices;
    transportLayer->EnumerateDevices(devices, false);
    for (const Velto::CDeviceInfo& info : devices) {
        if (info.GetFullName() != identifier)
            continue;
        // Set before the creation: if CreateDevice throws, the index alone tells SelectCamera that
        // there is something to release.
        m_selectedIndex = index;
        Velto::IVeltoDevice* device = transportLayer->CreateDevice(info);
        if (!device)
            continue;
        // Held from here on, so that a failure below destroys it with the release.
        (void)ExchangeDevice(UniqueDevice(device, {transportLayer}));
        LogCamera(LogLevel::LifeCycle, "Created device %p : %hs", static_cast<void*>(device), identifier.c_str());
        // Done before OpenCamera opens the device; a missing or unwritable feature is skipped and
        // does not fail the creation.
        if (GenApi::INodeMap* transportNodeMap = device->GetTLNodeMap()) {
            GenApi::CBooleanPtr migrationMode(transportNodeMap->GetNode("MigrationModeEnable"));
            if (migrationMode.IsValid() && GenApi::IsWritable(migrationMode))
                migrationMode->SetValue(true, true);
        }
        m_streamGrabber = UniqueStreamGrabber(device->GetStreamGrabber(0), {});
        m_chunkParser = device->CreateChunkParser();
        if (m_streamGrabber)
            return true;
        // A device without a stream grabber is given up, and the search goes on with the next one
        // of the same name.
        DestroyDevice();
    }
    m_selectedIndex = -1;
    return false;
}

// Returns the previous device to the caller, so its closing and destruction run after the lock is
// let go, not under it.
UniqueDevice CQuorinCamera::ExchangeDevice(UniqueDevice device) {
    // Under the configuration-callback lock: GetActiveDevice reads it under that lock alone.
    std::lock_guard guard(m_configCallbackLock);
    std::swap(m_device, device);
    return device;
}

// Goes in reverse order of creation, since the callback and the stream grabber both need the
// living device. After DropDevice has taken the device and callback, only the stream grabber is
// left to close.
void CQuorinCamera::DestroyDevice() {
    m_removalCallback.reset();
    m_chunkParser = nullptr;
    m_streamGrabber.reset();
    // From the swap on, GetActiveDevice gives null, before the device starts to close.
    ExchangeDevice({}).reset();
    m_selectedIndex = -1;
}

HRESULT CQuorinCamera::SelectCameraByID(const OLECHAR* identifier) {
    std::lock_guard guard(m_cameraLock);
    // A BSTR of our own: the comparison reads the length prefix, which a plain wide string lacks.
    const UniqueBstr wanted(SysAllocString(identifier ? identifier : L""));
    if (!wanted)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < m_cameras.size(); ++i) {
        // The result must be compared with VARCMP_EQ, which is 1; S_OK is 0 and would mean "less
        // than".
        if (VarBstrCmp(wanted.get(), m_cameras[i].identifier.get(), LOCALE_USER_DEFAULT, 0) == HRESULT(VARCMP_EQ)) {
            const HRESULT hr = SelectCamera(int32_t(i));
            // Other failures become E_FAIL, so that E_INVALIDARG from a missing transport layer is
            // not mistaken for an unknown identifier.
            return SUCCEEDED(hr) ? S_OK : hr == E_OUTOFMEMORY ? hr : E_FAIL;
        }
    }
    // An empty identifier, or a null one, that matches no camera releases the open camera; the
    // result is still E_INVALIDARG.
    if (SysStringLen(wanted.get()) == 0) {
        if (const HRESULT released = ReleaseCamera(false); FAILED(released))
            return released;
    }
    return E_INVALIDARG;
}

// Also runs with no device open: the notification is sent and the fields are reset all the same.
HRESULT CQuorinCamera::ReleaseCamera(bool unplugged) {
    // The name is for the log only: one that cannot be read does not keep the camera open.
    GenICam::gcstring name;
    OutOfMemoryAsResult([&] {
        SdkStep(
            CameraLogCategory(),
            [&] { name = m_device ? m_device->GetDeviceInfo().GetFullName() : GenICam::gcstring("no device"); },
            "Failed to read the device's name: %hs");
    });
    LogCamera(LogLevel::LifeCycle, "Releasing camera (%hs) %hs", unplugged ? "unplugged" : "plugged", name.c_str());

    if (m_device) {
        // A step of its own, so that a stop that fails, as it may on an unplugged camera, does not
        // keep the rest of the release from running.
        SdkStep(
            CameraLogCategory(),
            [&] {
                GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
                GenApi::CCommandPtr stop(nodeMap ? nodeMap->GetNode("AcquisitionStop") : nullptr);
                if (stop.IsValid())
                    stop->Execute(true);
            },
            "Failed to stop acquisition: %hs");
    }

    // Sent while m_device is still set, before the device is dropped or destroyed.
    NotifyDeviceInvalid();

    // An unplugged device is not destroyed on the SDK's removal thread, but kept for the next
    // release on a host thread; only its stream grabber is closed now.
    HRESULT hr = S_OK;
    if (unplugged && m_device)
        hr = DropDevice();
    DestroyDevice();
    if (!unplugged)
        m_droppedDevices.clear();
    m_chunkModeActive = false;
    // DeliverUnpluggedFrame sizes its picture from the width and height, so the removal path must
    // call it before this release.
    m_payloadSize = 0;
    m_width = 0;
    m_height = 0;
    m_formats.clear();
    LogCamera(LogLevel::LifeCycle, "Released camera %hs", name.c_str());
    return hr;
}

HRESULT CQuorinCamera::GetSelectedCameraID(BSTR* identifier) {
    if (!identifier)
        return E_INVALIDARG;
    std::lock_guard guard(m_cameraLock);
    // With no camera selected the caller still gets an allocated empty string along with E_FAIL,
    // and has to free it.
    if (m_selectedIndex < 0) {
        *identifier = SysAllocString(L"");
        return *identifier ? E_FAIL : E_OUTOFMEMORY;
    }
    return OutOfMemoryAsResult(
        [&] { *identifier = CopyBstr(m_cameras[size_t(m_selectedIndex)].identifier.get()).release(); });
}

// Lends the pointer without passing ownership; on E_FAIL the output is null. Not taking
// m_cameraLock lets it answer while a selection or release holds that lock.
HRESULT CQuorinCamera::GetActiveDevice(Velto::IVeltoDevice** device) {
    if (!device)
        return E_POINTER;
    std::lock_guard guard(m_configCallbackLock);
    *device = m_device.get();
    return m_device ? S_OK : E_FAIL;
}

// Null means either that no device is open or that the SDK call failed; only the latter is logged.
GenApi::INodeMap* CQuorinCamera::GetDeviceNodeMap() {
    if (!m_device)
        return nullptr;
    GenApi::INodeMap* nodeMap = nullptr;
    SdkStep(
        CameraLogCategory(), [&] { nodeMap = m_device->GetNodeMap(); }, "Failed to get node map on %p: %hs",
        static_cast<void*>(m_device.get()));
    return nodeMap;
}

bool CQuorinCamera::IsUsbDevice() const {
    return m_device && m_device->GetDeviceInfo().GetDeviceClass() == "QuorinUsb";
}
