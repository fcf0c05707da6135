// The camera list, opening and closing a camera, and the configuration-callback store.
#include <algorithm>

#include "camera/camera.h"
#include "common/comerror.h"
#include "common/log.h"
#include "camera/nodeaccess.h"

namespace {

// Live camera objects in the module: only the last one releases its transport layers.
struct CameraObjectCount {
    CriticalSection lock;
    int count = 0;
};

// A function-local static is built on first use, and safely when two threads come first together,
// so the count is ready whenever the first camera object is made.
CameraObjectCount& LiveCameraObjects()
{
    static CameraObjectCount live;
    return live;
}

}  // namespace

template <class Call>
void CQuorinCamera::NotifyConfigCallbacks(Call call)
{
    // Held for the whole round, so another thread that adds or removes a registration waits until
    // the clients have been told. Because the round walks a copy, a client removed by an earlier
    // client's call is still told once more.
    std::lock_guard guard(m_configCallbackLock);
    // A callback may add or remove registrations while it is told: walk a copy, which also keeps
    // each client alive for its call.
    const std::vector<ConfigCallbackEntry> registered = m_configCallbacks;
    for (const ConfigCallbackEntry& entry : registered) {
        try {
            call(*entry.callback.Get());
        } catch (...) {
            // A client's failure reaches neither the other clients nor the thread that tells them,
            // which may be the SDK's.
        }
    }
}

CQuorinCamera::CQuorinCamera()
{
    {
        // Counted before the cameras are listed: another object that is being destroyed at this
        // moment then does not see 0 and release its transport layers while this one is
        // enumerating. The block ends the lock before the slow listing starts.
        std::lock_guard guard(LiveCameraObjects().lock);
        ++LiveCameraObjects().count;
    }
    // An exception that left the constructor would skip the destructor, and the count would stay
    // one too high for good. The result of EnumerateCameras is not looked at, so a failed listing
    // gives an object with few or no cameras.
    try {
        EnumerateCameras();
    } catch (const std::bad_alloc&) {
        // The filter is built with the cameras listed so far rather than not at all.
        LogCamera(LogLevel::Error, "Failed to initialize camera list: %hs", "Not enough memory");
    }
}

// The order matters: the camera goes first, because destroying its device needs the transport
// layer that created it, and only then may the layers be released. The clients' references follow,
// after ReleaseCamera has told them DeviceInvalid.
CQuorinCamera::~CQuorinCamera()
{
    try {
        ReleaseCamera(false);
    } catch (const _com_error&) {
        // Nothing more can be given back without memory; the SDK's guard closes the rest.
    }
    {
        // Stays locked during the release too, so a camera object constructed meanwhile waits in
        // its constructor and starts listing only after the layers are gone.
        std::lock_guard guard(LiveCameraObjects().lock);
        if (LiveCameraObjects().count > 0)
            --LiveCameraObjects().count;
        if (LiveCameraObjects().count == 0)
            ReleaseTransportLayers();
    }
    // The references go back outside the lock: a client's last release may call into us.
    std::vector<ConfigCallbackEntry> registered;
    {
        std::lock_guard guard(m_configCallbackLock);
        registered.swap(m_configCallbacks);
    }
    registered.clear();
    // A removal report that holds the camera lock right now finishes before the members go.
    std::lock_guard guard(m_cameraLock);
}

// Both lists are rebuilt from nothing, which changes what an index means: entries refer to layers
// by position, so m_cameras and m_transportLayers have to be cleared and filled together. Memory
// running out is not turned into a result here but reaches the constructor, which keeps the
// entries added so far.
HRESULT CQuorinCamera::EnumerateCameras()
{
    LogCamera(LogLevel::Enumeration, "Enumerating cameras");
    m_cameras.clear();
    m_transportLayers.clear();
    const bool listed = GuardedStep(
        CameraLogCategory(),
        [&] {
            Velto::CTlFactory& factory = Velto::CTlFactory::GetInstance();
            Velto::TlInfoList transportLayers;
            factory.EnumerateTls(transportLayers);
            for (const Velto::CTlInfo& info : transportLayers) {
                GuardedStep(
                    CameraLogCategory(),
                    [&] {
                        Velto::ITransportLayer* transportLayer = factory.CreateTl(info);
                        if (!transportLayer)
                            return;
                        // Stored before its devices are listed, so a layer whose enumeration fails
                        // is still released at the end, and the positions already given to entries
                        // stay right.
                        m_transportLayers.push_back(transportLayer);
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
    const HRESULT hr = listed ? S_OK : E_FAIL;
    LogCamera(LogLevel::Enumeration, "Enumerated cameras, hr=0x%X", unsigned(hr));
    return hr;
}

// Called by the destructor of the last live camera object, under the lock of the object count. The
// pointers stay in the vector, so no device may be created or destroyed through them afterwards.
void CQuorinCamera::ReleaseTransportLayers()
{
    Velto::CTlFactory* factory = nullptr;
    try {
        factory = &Velto::CTlFactory::GetInstance();
    } catch (const GenICam::GenericException&) {
        LogCamera(LogLevel::Error, "Failed to iterate over the transport layer list");
        return;
    }
    for (Velto::ITransportLayer* transportLayer : m_transportLayers) {
        if (!transportLayer)
            continue;
        try {
            factory->ReleaseTl(transportLayer);
        } catch (const GenICam::GenericException&) {
            // One transport layer that cannot be released does not keep the others.
        }
    }
}

// Takes no lock itself; SelectCameraByID calls it with m_cameraLock held. A refused index returns
// before anything is released, so the camera that was open stays open. SDK failures come back as a
// result, while lack of memory leaves as a _com_error after the cleanup.
HRESULT CQuorinCamera::SelectCamera(int32_t index)
{
    LogCamera(LogLevel::LifeCycle, "Selecting camera %d.", index);
    if (index < 0 || index >= int32_t(m_cameras.size())) {
        LogCamera(LogLevel::Error, "Unable to select camera %d", index);
        return E_INVALIDARG;
    }
    // Out of memory half-way: nothing stays half open.
    try {
        return OpenCamera(index);
    } catch (const std::bad_alloc&) {
        ReleaseCamera(false);
        throw _com_error(E_OUTOFMEMORY);
    } catch (const _com_error&) {
        ReleaseCamera(false);
        throw;
    }
}

// Closes the current camera, then creates the device, opens it, settles its pixel format, lists
// the formats and tells the clients. From the first step on the old camera is gone, whether or not
// the new one opens.
HRESULT CQuorinCamera::OpenCamera(int32_t index)
{
    try {
        ReleaseCamera(false);
        // The reference stays good throughout, because releasing a camera does not change
        // m_cameras.
        const CameraEntry& entry = m_cameras[size_t(index)];
        const GenICam::gcstring identifier = SdkStringFromBstr(entry.identifier.get());
        if (entry.transportLayer < 0 || size_t(entry.transportLayer) >= m_transportLayers.size() ||
            !m_transportLayers[size_t(entry.transportLayer)]) {
            LogCamera(LogLevel::Error, "Unable to retrieve transport layer of selected camera %hs", identifier.c_str());
            return E_INVALIDARG;
        }
        // On false nothing is left to undo: CreateDeviceFor has given back any device it made and
        // set m_selectedIndex to -1.
        if (!CreateDeviceFor(entry, index, identifier))
            return E_FAIL;

        // The device opens before its stream grabber, and each teardown closes the two in reverse.
        m_device->Open(Velto::Control | Velto::Stream | Velto::Event);
        m_streamGrabber->Open();

        // A camera without the node, or with one that cannot be read, counts as having chunk mode
        // off.
        m_chunkModeActive = false;
        if (GenApi::INodeMap* nodeMap = m_device->GetNodeMap()) {
            GenApi::CBooleanPtr chunkMode(nodeMap->GetNode("ChunkModeActive"));
            if (chunkMode.IsValid() && GenApi::IsReadable(chunkMode))
                m_chunkModeActive = chunkMode->GetValue(false, false);
        }

        // The camera's pixel format may be switched here, so this comes before the format list is
        // built.
        HideUnsupportedPixelFormats();
        BuildFormatList();
        // Undone by hand rather than through ReleaseCamera: no client has been told DeviceValid
        // yet and no removal callback is registered. DestroyDevice comes last, since it clears the
        // pointers the two Close calls need.
        if (m_formats.empty()) {
            m_streamGrabber->Close();
            m_device->Close();
            DestroyDevice();
            LogCamera(LogLevel::Error, "No pixel format found");
            return E_FAIL;
        }

        NotifyConfigCallbacks([this](IQuorinGenICamConfigCallback& callback) {
            callback.DeviceValid(reinterpret_cast<INT_PTR>(m_device));
        });
        // Registered last. If this throws, the handler below calls ReleaseCamera, which tells the
        // clients DeviceInvalid to match the DeviceValid they just got, and finds
        // m_removalCallback still 0, so it has nothing to deregister.
        m_removalCallback = Velto::RegisterRemovalCallback(m_device, *this, &CQuorinCamera::OnDeviceRemoved);
        LogCamera(LogLevel::LifeCycle, "Selected camera %d (%hs)", index, identifier.c_str());
        return S_OK;
    } catch (const GenICam::GenericException& e) {
        ReleaseCamera(false);
        LogCamera(LogLevel::Error, "Failed to select camera: %hs", e.GetDescription());
        return E_FAIL;
    }
}

// The camera list keeps only texts and a layer position, so the layer's devices are listed afresh
// to get the info object that CreateDevice takes. A camera unplugged since the listing is not
// found and gives false. On true, the device, the stream grabber and m_selectedIndex are set; the
// chunk parser is not checked.
bool CQuorinCamera::CreateDeviceFor(const CameraEntry& entry, int32_t index, const GenICam::gcstring& identifier)
{
    Velto::ITransportLayer* transportLayer = m_transportLayers[size_t(entry.transportLayer)];
    Velto::DeviceInfoList devices;
    transportLayer->EnumerateDevices(devices, false);
    for (const Velto::CDeviceInfo& info : devices) {
        if (info.GetFullName() != identifier)
            continue;
        // Set before the device is held, because DestroyDevice finds the transport layer through
        // m_selectedIndex.
        m_selectedIndex = index;
        Velto::IVeltoDevice* device = transportLayer->CreateDevice(info);
        if (!device)
            continue;
        // Held from here on, so that a failure below destroys it with the release.
        SetDevice(device);
        LogCamera(LogLevel::LifeCycle, "Created device %p : %hs", static_cast<void*>(device), identifier.c_str());
        // The transport layer's node map, not the camera's. The node is optional: a layer that
        // lacks it, or does not let it be written, is left as it is.
        if (GenApi::INodeMap* transportNodeMap = device->GetTLNodeMap()) {
            GenApi::CBooleanPtr migrationMode(transportNodeMap->GetNode("MigrationModeEnable"));
            if (migrationMode.IsValid() && GenApi::IsWritable(migrationMode))
                migrationMode->SetValue(true, true);
        }
        m_streamGrabber = device->GetStreamGrabber(0);
        m_chunkParser = device->CreateChunkParser();
        // A device without a stream grabber cannot deliver frames, so it is destroyed and the
        // search goes on with the next device of the same name.
        if (m_streamGrabber)
            return true;
        DestroyDevice();
    }
    m_selectedIndex = -1;
    return false;
}

// One pass over the available entries finds the best format that FormatIndexFromName knows and
// hides the unknown ones. The current entry is spared during the pass, as it is still selected. An
// SDK failure part-way is logged, and the camera keeps what was changed so far.
void CQuorinCamera::HideUnsupportedPixelFormats()
{
    GuardedStep(
        CameraLogCategory(),
        [&] {
            GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
            if (!nodeMap)
                return;
            GenApi::CEnumerationPtr pixelFormat(nodeMap->GetNode("PixelFormat"));
            if (!pixelFormat.IsValid())
                return;
            const GenICam::gcstring current = pixelFormat->ToString(false, false);
            GenApi::NodeList_t entries;
            pixelFormat->GetEntries(entries);
            GenApi::IEnumEntry* best = nullptr;
            uint32_t bestIndex = NoFormatIndex;
            for (GenApi::INode* node : entries) {
                GenApi::CEnumEntryPtr entry(node);
                if (!entry.IsValid() || !GenApi::IsAvailable(node->GetAccessMode()))
                    continue;
                const GenICam::gcstring name = entry->GetSymbolic();
                const uint32_t index = FormatIndexFromName(name);
                if (index != NoFormatIndex) {
                    if (!best || PreferredFormat(index, bestIndex)) {
                        best = entry;
                        bestIndex = index;
                    }
                } else if (name != current) {
                    // Hidden from the feature tree of a configuration control.
                    node->ImposeAccessMode(GenApi::NI);
                }
            }
            const uint32_t currentIndex = FormatIndexFromName(current);
            // An unknown current format is left first and hidden second, so the selected entry is
            // not the one being hidden. If no known format was found, best is null, both branches
            // are skipped and the camera stays on its format. The second branch is therefore
            // reached with a non-null best only when the current format is a known one.
            if (currentIndex == NoFormatIndex && best) {
                pixelFormat->FromString(best->GetSymbolic(), true);
                if (GenApi::IEnumEntry* currentEntry = pixelFormat->GetEntryByName(current))
                    currentEntry->GetNode()->ImposeAccessMode(GenApi::NI);
            } else if (best && IsEightBitFormat(bestIndex) && !IsEightBitFormat(currentIndex)) {
                // A camera left on a deeper format opens in an 8-bit one, as hosts expect; the
                // deeper one stays on offer.
                pixelFormat->FromString(best->GetSymbolic(), true);
            }
        },
        "Failed to update pixel format enumeration: %hs");
}

void CQuorinCamera::SetDevice(Velto::IVeltoDevice* device)
{
    // Also under the configuration-callback lock: GetActiveDevice reads it under that lock alone.
    std::lock_guard guard(m_configCallbackLock);
    m_device = device;
}

// Needs m_device set and m_selectedIndex valid, as neither lookup checks its index. The pointer is
// copied first because SetDevice clears the member; that way GetActiveDevice stops handing the
// device out before it is destroyed.
void CQuorinCamera::DestroyDevice()
{
    Velto::IVeltoDevice* device = m_device;
    m_streamGrabber = nullptr;
    m_chunkParser = nullptr;
    SetDevice(nullptr);
    m_transportLayers[size_t(m_cameras[size_t(m_selectedIndex)].transportLayer)]->DestroyDevice(device);
    m_selectedIndex = -1;
}

// Looks the identifier up and opens the first entry that matches, all under one lock, so the list
// and the selection cannot change in between. An identifier that matches nothing leaves the open
// camera alone, except that one of zero length closes it; both return E_INVALIDARG.
HRESULT CQuorinCamera::SelectCameraByID(const OLECHAR* identifier)
{
    return RaisingOutOfMemory([&] {
        std::lock_guard guard(m_cameraLock);
        // A BSTR of our own: the comparison reads the length prefix, which a plain wide string lacks.
        const UniqueBstr wanted(SysAllocString(identifier ? identifier : L""));
        if (!wanted)
            throw std::bad_alloc();
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            // VarBstrCmp gives 0 for less, 1 for equal and 2 for greater, which all pass
            // SUCCEEDED, so the value itself has to be compared. Any failure to open is reported
            // as plain E_FAIL.
            if (VarBstrCmp(wanted.get(), m_cameras[i].identifier.get(), LOCALE_USER_DEFAULT, 0) == HRESULT(VARCMP_EQ))
                return SUCCEEDED(SelectCamera(int32_t(i))) ? S_OK : E_FAIL;
        }
        if (SysStringLen(wanted.get()) == 0)
            ReleaseCamera(false);
        return E_INVALIDARG;
    });
}

// With unplugged false everything is closed and destroyed here; with true only the stream grabber
// is closed and the device is set aside. It may be called with no camera open: the device steps
// are then skipped, and what remains resets the members and clears out devices set aside earlier.
void CQuorinCamera::ReleaseCamera(bool unplugged)
{
    RaisingOutOfMemory([&] {
        const GenICam::gcstring name = m_device ? m_device->GetDeviceInfo().GetFullName() : GenICam::gcstring("no device");
        LogCamera(LogLevel::LifeCycle, "Releasing camera (%hs) %hs", unplugged ? "unplugged" : "plugged", name.c_str());

        if (m_device) {
            // Each SDK call sits in its own guarded step, so that one failing call does not keep
            // the later ones from giving back their part.
            GuardedStep(
                CameraLogCategory(),
                [&] {
                    GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
                    GenApi::CCommandPtr stop(nodeMap ? nodeMap->GetNode("AcquisitionStop") : nullptr);
                    if (stop.IsValid())
                        stop->Execute(true);
                },
                "Failed to stop acquisition: %s");
        }

        // Told while m_device is still set, so a client can detach from a device that exists. It
        // is sent on each release, even with no camera open, so a client may get DeviceInvalid
        // without a DeviceValid before it.
        NotifyConfigCallbacks([](IQuorinGenICamConfigCallback& callback) { callback.DeviceInvalid(); });

        if (!unplugged && m_removalCallback && m_device) {
            GuardedStep(
                CameraLogCategory(), [&] { m_device->DeregisterRemovalCallback(m_removalCallback); },
                "Failed to deregister removal callback: %hs");
        }
        if (m_streamGrabber)
            GuardedStep(CameraLogCategory(), [&] { m_streamGrabber->Close(); }, "Failed to close stream grabber: %hs");
        // Closing and destroying are separate steps, so a device that fails to close is still
        // destroyed. The destroy step clears m_device.
        if (!unplugged && m_device) {
            GuardedStep(CameraLogCategory(), [&] { m_device->Close(); }, "Failed to close device : %hs");
            GuardedStep(CameraLogCategory(), [&] { DestroyDevice(); }, "Failed to destroy device: %hs");
        }

        // An unplugged device is not destroyed on the SDK's removal thread, but kept for the next
        // release on a host thread.
        if (unplugged && m_device && m_selectedIndex >= 0)
            m_droppedDevices.push_back({m_transportLayers[size_t(m_cameras[size_t(m_selectedIndex)].transportLayer)],
                                        m_device, m_removalCallback});
        // OpenCamera starts with such a release, so choosing a camera again after an unplug first
        // frees the old device.
        if (!unplugged)
            DestroyDroppedDevices();
        m_streamGrabber = nullptr;
        m_chunkParser = nullptr;
        m_chunkModeActive = false;
        // Repeated for the paths on which DestroyDevice did not run or failed; after a normal
        // close these members are already cleared.
        SetDevice(nullptr);
        m_payloadSize = 0;
        m_width = 0;
        m_height = 0;
        m_selectedIndex = -1;
        m_removalCallback = 0;
        m_formats.clear();
        LogCamera(LogLevel::LifeCycle, "Released camera %hs", name.c_str());
    });
}

// Does for each device what ReleaseCamera left out when it was unplugged, in the same order:
// deregister, close, destroy. The entry carries its own layer pointer and callback handle, because
// m_selectedIndex and m_removalCallback were reset at the unplug.
void CQuorinCamera::DestroyDroppedDevices()
{
    for (const DroppedDevice& dropped : m_droppedDevices) {
        GuardedStep(
            CameraLogCategory(), [&] { dropped.device->DeregisterRemovalCallback(dropped.removalCallback); },
            "Failed to deregister removal callback: %hs");
        GuardedStep(CameraLogCategory(), [&] { dropped.device->Close(); }, "Failed to close device : %hs");
        GuardedStep(
            CameraLogCategory(), [&] { dropped.transportLayer->DestroyDevice(dropped.device); },
            "Failed to destroy device: %hs");
    }
    m_droppedDevices.clear();
}

int32_t CQuorinCamera::GetCameraCount()
{
    std::lock_guard guard(m_cameraLock);
    return int32_t(m_cameras.size());
}

HRESULT CQuorinCamera::CopyEntryText(int32_t index, BSTR* text, UniqueBstr CameraEntry::*field)
{
    if (!text)
        return E_POINTER;
    // Held until the copy is made, so the entry cannot change while its text is read.
    std::lock_guard guard(m_cameraLock);
    if (index < 0 || index >= int32_t(m_cameras.size()))
        return E_INVALIDARG;
    try {
        *text = CopyBstr((m_cameras[size_t(index)].*field).get()).release();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CQuorinCamera::GetCameraFriendlyName(int32_t index, BSTR* name)
{
    return CopyEntryText(index, name, &CameraEntry::friendlyName);
}

HRESULT CQuorinCamera::GetCameraID(int32_t index, BSTR* identifier)
{
    return CopyEntryText(index, identifier, &CameraEntry::identifier);
}

// With no camera selected the caller still gets an allocated string along with E_FAIL, and has to
// free it in that case too.
HRESULT CQuorinCamera::GetSelectedCameraID(BSTR* identifier)
{
    if (!identifier)
        return E_INVALIDARG;
    std::lock_guard guard(m_cameraLock);
    if (m_selectedIndex < 0) {
        *identifier = SysAllocString(L"");
        return *identifier ? E_FAIL : E_OUTOFMEMORY;
    }
    try {
        *identifier = CopyBstr(m_cameras[size_t(m_selectedIndex)].identifier.get()).release();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Hands out a borrowed pointer that is good only until the camera is released; DeviceInvalid is
// the signal to drop it. Taking just the configuration-callback lock means that a caller does not
// wait for a thread holding the camera lock. With no device, *device is set to null and the result
// is E_FAIL.
HRESULT CQuorinCamera::GetActiveDevice(Velto::IVeltoDevice** device)
{
    if (!device)
        return E_POINTER;
    std::lock_guard guard(m_configCallbackLock);
    *device = m_device;
    return m_device ? S_OK : E_FAIL;
}

// Null stands both for no device and for an SDK failure, which is logged, so callers need a single
// check.
GenApi::INodeMap* CQuorinCamera::GetDeviceNodeMap()
{
    if (!m_device)
        return nullptr;
    GenApi::INodeMap* nodeMap = nullptr;
    GuardedStep(
        CameraLogCategory(), [&] { nodeMap = m_device->GetNodeMap(); }, "Failed to get node map on %p: %hs",
        static_cast<void*>(m_device));
    return nodeMap;
}

bool CQuorinCamera::IsUsbDevice() const
{
    return m_device && m_device->GetDeviceInfo().GetDeviceClass() == "QuorinUsb";
}

// The same client may register twice; it then has two cookies and is told twice. A client added
// while a camera is open gets no DeviceValid for it, and can ask GetActiveDevice instead.
HRESULT CQuorinCamera::AddConfigCallback(IUnknown* client, int32_t* cookie)
{
    if (!client || !cookie)
        return E_POINTER;
    return RaisingOutOfMemory([&] {
        std::lock_guard guard(m_configCallbackLock);
        Microsoft::WRL::ComPtr<IQuorinGenICamConfigCallback> callback;
        try {
            if (FAILED(client->QueryInterface(IID_PPV_ARGS(callback.GetAddressOf()))) || !callback)
                return E_FAIL;
        } catch (const GenICam::GenericException&) {
            return E_FAIL;
        }
        // Stored before the cookie is used up: if the vector cannot grow, neither *cookie nor
        // m_nextCookie has changed. With m_nextCookie at 7, this client gets 7 and the next one 8.
        m_configCallbacks.push_back({callback, m_nextCookie});
        *cookie = m_nextCookie++;
        return S_OK;
    });
}

HRESULT CQuorinCamera::RemoveConfigCallback(int32_t cookie)
{
    // Given back after the lock: a client's last release may call into us.
    Microsoft::WRL::ComPtr<IQuorinGenICamConfigCallback> removed;
    std::lock_guard guard(m_configCallbackLock);
    const auto entry = std::find_if(m_configCallbacks.begin(), m_configCallbacks.end(),
                                    [&](const ConfigCallbackEntry& e) { return e.cookie == cookie && e.callback; });
    if (entry == m_configCallbacks.end())
        return E_INVALIDARG;
    // Moved out before the erase, so that erasing the entry does not drop the reference while the
    // lock is held.
    removed = std::move(entry->callback);
    m_configCallbacks.erase(entry);
    return S_OK;
}

BOOL CQuorinCamera::IsConfigCallbackSet(int32_t cookie)
{
    std::lock_guard guard(m_configCallbackLock);
    return std::any_of(m_configCallbacks.begin(), m_configCallbacks.end(),
                       [&](const ConfigCallbackEntry& e) { return e.cookie == cookie && e.callback; });
}
