#include "platform/velto/emulation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/velto/operationfaults.h"
#include "platform/velto/transportlayer.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

namespace {

// The file named by VELTO_EMULATION, or the default cameras. A description that cannot be used
// is reported and leaves the emulation without cameras, rather than quietly with the defaults.
EmulationDescription StartDescription() {
    const char* path = std::getenv("VELTO_EMULATION");
    if (!path || !*path)
        return ParseEmulationDescription(DefaultDescriptionText());
    try {
        return ReadEmulationDescriptionFile(path);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "VeltoBase: VELTO_EMULATION=%s: %s\n", path, e.GetDescription());
        vtlog::LogTrace(vtlog::LogGetCatID("velto.Emulation"), 256, "VELTO_EMULATION=%s: %s", path, e.GetDescription());
        return {};
    }
}

Velto::CDeviceInfo DeviceInfoOf(const CameraDescription& description) {
    Velto::CDeviceInfo info;
    info.SetFriendlyName(description.FriendlyName().c_str());
    info.SetFullName(description.FullName().c_str());
    info.SetDeviceClass(description.deviceClass.c_str());
    info.SetVendorName(description.vendor.c_str());
    info.SetModelName(description.model.c_str());
    info.SetSerialNumber(description.serial.c_str());
    return info;
}

}  // namespace

Emulation::Emulation(EmulationDescription startDescription) : m_startDescription(std::move(startDescription)) {
    Load(m_startDescription);
}

Emulation& Emulation::Instance() {
    static Emulation* emulation = new Emulation(StartDescription());
    return *emulation;
}

void Emulation::Initialize() {
    std::lock_guard lock(m_mutex);
    ++m_initCount;
}

bool Emulation::Terminate() {
    std::vector<std::pair<std::unique_ptr<TransportLayer>, int>> released;
    {
        std::lock_guard lock(m_mutex);
        if (m_initCount == 0 || --m_initCount > 0)
            return false;
        released = std::move(m_createdLayers);
        m_createdLayers.clear();
    }
    // Destroyed outside the lock: closing their devices stops the cameras.
    return true;
}

void Emulation::RequireInitialized() const {
    std::lock_guard lock(m_mutex);
    if (m_initCount == 0)
        GENICAM_THROW(RuntimeException, "The camera SDK is not initialised (VeltoInitialize)");
}

// ---- For the factory and the transport layers ----------------------------------------------------

Velto::TlInfoList Emulation::TransportLayers() const {
    std::lock_guard lock(m_mutex);
    Velto::TlInfoList list;
    for (const LayerSlot& layer : m_layers)
        list.push_back(layer.info);
    return list;
}

Velto::ITransportLayer* Emulation::CreateTransportLayer(const Velto::CTlInfo& info) {
    std::lock_guard lock(m_mutex);
    for (auto& [layer, uses] : m_createdLayers)
        if (layer->GetTlInfo().GetFullName() == info.GetFullName()) {
            ++uses;
            return layer.get();
        }
    const auto slot = std::find_if(m_layers.begin(), m_layers.end(), [&](const LayerSlot& layer) {
        return layer.info.GetFullName() == info.GetFullName();
    });
    if (slot == m_layers.end())
        return nullptr;
    m_createdLayers.emplace_back(std::make_unique<TransportLayer>(*this, slot->name, slot->info), 1);
    return m_createdLayers.back().first.get();
}

void Emulation::ReleaseTransportLayer(const Velto::ITransportLayer* transportLayer) {
    std::unique_ptr<TransportLayer> released;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_createdLayers.begin(), m_createdLayers.end(),
                                     [&](const auto& entry) { return entry.first.get() == transportLayer; });
        if (it == m_createdLayers.end())
            GENICAM_THROW(LogicalErrorException, "ReleaseTl: %p is no transport layer of this SDK",
                          static_cast<const void*>(transportLayer));
        if (--it->second > 0)
            return;
        released = std::move(it->first);
        m_createdLayers.erase(it);
    }
    // Destroyed outside the lock: closing its devices stops their cameras.
}

Velto::DeviceInfoList Emulation::DevicesOf(const std::string& layerName) const {
    std::lock_guard lock(m_mutex);
    Velto::DeviceInfoList list;
    for (const LayerSlot& layer : m_layers)
        if (layer.name == layerName)
            for (const auto& slot : layer.cameras)
                if (slot->camera)
                    list.push_back(DeviceInfoOf(*slot->description));
    return list;
}

std::shared_ptr<EmulatedCamera> Emulation::PluggedCamera(const std::string& layerName,
                                                         const std::string& fullName) const {
    std::lock_guard lock(m_mutex);
    for (const LayerSlot& layer : m_layers)
        if (layer.name == layerName)
            for (const auto& slot : layer.cameras)
                if (slot->camera && slot->description->FullName() == fullName)
                    return slot->camera;
    return nullptr;
}

// ---- Test control ------------------------------------------------------------------------------

std::shared_ptr<Emulation::CameraSlot> Emulation::SlotOf(const std::string& fullName) const {
    for (const LayerSlot& layer : m_layers)
        for (const auto& slot : layer.cameras)
            if (slot->description->FullName() == fullName)
                return slot;
    GENICAM_THROW(InvalidArgumentException, "There is no camera called %s", fullName.c_str());
}

std::shared_ptr<EmulatedCamera> Emulation::PluggedCameraOf(const std::string& fullName) const {
    std::shared_ptr<CameraSlot> slot = SlotOf(fullName);
    if (!slot->camera)
        GENICAM_THROW(InvalidArgumentException, "The camera %s is not plugged in", fullName.c_str());
    return slot->camera;
}

Emulation::LayerSlot* Emulation::LayerOf(const std::string& name) {
    for (LayerSlot& layer : m_layers)
        if (layer.name == name)
            return &layer;
    GENICAM_THROW(InvalidArgumentException, "There is no transport layer called %s", name.c_str());
}

std::shared_ptr<Emulation::CameraSlot> Emulation::NewSlot(CameraDescription description) {
    auto slot = std::make_shared<CameraSlot>();
    slot->heldByOtherApplication = description.heldByOtherApplication;
    slot->description = std::make_shared<const CameraDescription>(std::move(description));
    PlugIn(slot);
    return slot;
}

void Emulation::PlugIn(const std::shared_ptr<CameraSlot>& slot) {
    std::weak_ptr<CameraSlot> weak = slot;
    slot->camera = std::make_shared<EmulatedCamera>(slot->description, slot->heldByOtherApplication,
                                                    [this, weak] { ScriptedUnplug(weak); });
}

void Emulation::ScriptedUnplug(const std::weak_ptr<CameraSlot>& weak) {
    // On the engine's thread: the unplug itself waits for that thread, so it runs elsewhere.
    m_notifications.Post([this, weak] {
        const std::shared_ptr<CameraSlot> slot = weak.lock();
        if (!slot)
            return;
        std::shared_ptr<EmulatedCamera> camera;
        {
            std::lock_guard lock(m_mutex);
            camera = std::move(slot->camera);
        }
        if (!camera)
            return;
        AnnounceRemoval(std::move(camera));
        if (const auto delay = slot->description->replugAfterMs)
            m_notifications.Post(
                [this, weak] {
                    std::lock_guard lock(m_mutex);
                    if (const auto slot = weak.lock(); slot && !slot->camera)
                        PlugIn(slot);
                },
                std::chrono::milliseconds(*delay));
    });
}

void Emulation::AnnounceRemoval(std::shared_ptr<EmulatedCamera> camera) {
    m_notifications.Run([camera = std::move(camera)] {
        for (auto& [device, callback] : camera->Remove()) {
            try {
                callback(device);
            } catch (...) {
                vtlog::LogTrace(vtlog::LogGetCatID("velto.Emulation"), 256,
                                "A removal callback of %hs threw an exception", camera->FullName().c_str());
            }
        }
    });
}

void Emulation::Load(const EmulationDescription& description) {
    std::vector<LayerSlot> previous;
    {
        std::lock_guard lock(m_mutex);
        OperationFaults::Instance().Clear();
        previous = std::move(m_layers);
        m_layers.clear();
        for (const TransportLayerDescription& layer : description.transportLayers) {
            LayerSlot slot;
            slot.name = layer.name;
            slot.info.SetFriendlyName(layer.name.c_str());
            slot.info.SetFullName(layer.deviceClass.c_str());
            slot.info.SetDeviceClass(layer.deviceClass.c_str());
            slot.info.SetVendorName("Quorin");
            slot.info.SetModelName(("Emulated " + layer.name).c_str());
            for (const CameraDescription& camera : layer.cameras)
                slot.cameras.push_back(NewSlot(camera));
            m_layers.push_back(std::move(slot));
        }
    }
    for (LayerSlot& layer : previous)
        for (const auto& slot : layer.cameras)
            if (slot->camera)
                AnnounceRemoval(std::move(slot->camera));
}

void Emulation::Reset() {
    Load(m_startDescription);
}

std::string Emulation::AddCamera(const std::string& layerName, const std::string& cameraJson) {
    std::lock_guard lock(m_mutex);
    LayerSlot* layer = LayerOf(layerName);
    TransportLayerDescription layerDescription;
    layerDescription.name = layer->name;
    layerDescription.deviceClass = layer->info.GetDeviceClass().c_str();
    CameraDescription camera = ParseCameraDescription(cameraJson, layerDescription);
    const std::string fullName = camera.FullName();
    for (const LayerSlot& other : m_layers)
        for (const auto& slot : other.cameras)
            if (slot->description->FullName() == fullName)
                GENICAM_THROW(InvalidArgumentException, "There is a camera called %s already", fullName.c_str());
    layer->cameras.push_back(NewSlot(std::move(camera)));
    return fullName;
}

void Emulation::RemoveCamera(const std::string& fullName) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        const std::shared_ptr<CameraSlot> slot = SlotOf(fullName);
        camera = std::move(slot->camera);
        for (LayerSlot& layer : m_layers)
            std::erase(layer.cameras, slot);
    }
    if (camera)
        AnnounceRemoval(std::move(camera));
}

void Emulation::Unplug(const std::string& fullName) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = std::move(SlotOf(fullName)->camera);
    }
    if (camera)
        AnnounceRemoval(std::move(camera));
}

void Emulation::Replug(const std::string& fullName) {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CameraSlot> slot = SlotOf(fullName);
    if (!slot->camera)
        PlugIn(slot);
}

void Emulation::SetHeldByOtherApplication(const std::string& fullName, bool held) {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CameraSlot> slot = SlotOf(fullName);
    slot->heldByOtherApplication = held;
    if (slot->camera)
        slot->camera->SetHeldByOtherApplication(held);
}

void Emulation::FireHardwareTrigger(const std::string& fullName, const std::string& line) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = SlotOf(fullName)->camera;
    }
    if (camera)
        camera->Engine().Trigger(line);
}

void Emulation::SetFillObserver(const std::string& fullName, veltotest::FillObserver observer, void* context) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = SlotOf(fullName)->camera;
    }
    if (!camera)
        GENICAM_THROW(InvalidArgumentException, "The camera %s is not plugged in", fullName.c_str());
    camera->Engine().SetFillObserver(observer, context);
}

void Emulation::InjectFault(const veltotest::Fault& fault) {
    if (OperationFaults::IsOperation(fault.target)) {
        OperationFaults::Instance().Add(fault);
        return;
    }
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = PluggedCameraOf(fault.scope);
    }
    camera->InjectFeatureFault(fault);
}

void Emulation::InjectGrabResultFault(const veltotest::GrabResultFault& fault) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = PluggedCameraOf(fault.camera);
    }
    if (fault.result < 1 || fault.count < 1)
        GENICAM_THROW(InvalidArgumentException, "InjectGrabResultFault: result and count must be at least 1");
    camera->Engine().ReplaceResults(
        {fault.result, fault.count, fault.status, fault.nullBuffer, fault.errorDescription});
}

void Emulation::SetRegistrationMemoryLimit(const std::string& fullName, int64_t bytes) {
    std::lock_guard lock(m_mutex);
    PluggedCameraOf(fullName)->SetRegistrationMemoryLimit(bytes);
}

void Emulation::ClearFaults() {
    OperationFaults::Instance().Clear();
    std::vector<std::shared_ptr<EmulatedCamera>> cameras;
    {
        std::lock_guard lock(m_mutex);
        for (const LayerSlot& layer : m_layers)
            for (const auto& slot : layer.cameras)
                if (slot->camera)
                    cameras.push_back(slot->camera);
    }
    for (const auto& camera : cameras)
        camera->ClearFaults();
}

veltotest::CameraState Emulation::State(const std::string& fullName) const {
    std::shared_ptr<CameraSlot> slot;
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        slot = SlotOf(fullName);
        camera = slot->camera;
    }
    if (camera)
        return camera->State();
    veltotest::CameraState state;
    state.heldByOtherApplication = slot->heldByOtherApplication;
    return state;
}

}  // namespace veltoimpl
