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
EmulationDescription startDescription() {
    const char* path = std::getenv("VELTO_EMULATION");
    if (!path || !*path)
        return parseEmulationDescription(defaultDescriptionText());
    try {
        return readEmulationDescriptionFile(path);
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "VeltoBase: VELTO_EMULATION=%s: %s\n", path, e.GetDescription());
        vtlog::LogTrace(vtlog::LogGetCatID("velto.Emulation"), 256, "VELTO_EMULATION=%s: %s", path, e.GetDescription());
        return {};
    }
}

Velto::CDeviceInfo deviceInfoOf(const CameraDescription& description) {
    Velto::CDeviceInfo info;
    info.SetFriendlyName(description.friendlyName().c_str());
    info.SetFullName(description.fullName().c_str());
    info.SetDeviceClass(description.deviceClass.c_str());
    info.SetVendorName(description.vendor.c_str());
    info.SetModelName(description.model.c_str());
    info.SetSerialNumber(description.serial.c_str());
    return info;
}

}  // namespace

Emulation::Emulation(EmulationDescription startDescription) : m_startDescription(std::move(startDescription)) {
    load(m_startDescription);
}

Emulation& Emulation::instance() {
    static Emulation* emulation = new Emulation(startDescription());
    return *emulation;
}

void Emulation::initialize() {
    std::lock_guard lock(m_mutex);
    ++m_initCount;
}

bool Emulation::terminate() {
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

void Emulation::requireInitialized() const {
    std::lock_guard lock(m_mutex);
    if (m_initCount == 0)
        GENICAM_THROW(RuntimeException, "The camera SDK is not initialised (VeltoInitialize)");
}

// ---- For the factory and the transport layers ----------------------------------------------------

Velto::TlInfoList Emulation::transportLayers() const {
    std::lock_guard lock(m_mutex);
    Velto::TlInfoList list;
    for (const LayerSlot& layer : m_layers)
        list.push_back(layer.info);
    return list;
}

Velto::ITransportLayer* Emulation::createTransportLayer(const Velto::CTlInfo& info) {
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

void Emulation::releaseTransportLayer(const Velto::ITransportLayer* transportLayer) {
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

Velto::DeviceInfoList Emulation::devicesOf(const std::string& layerName) const {
    std::lock_guard lock(m_mutex);
    Velto::DeviceInfoList list;
    for (const LayerSlot& layer : m_layers)
        if (layer.name == layerName)
            for (const auto& slot : layer.cameras)
                if (slot->camera)
                    list.push_back(deviceInfoOf(*slot->description));
    return list;
}

std::shared_ptr<EmulatedCamera> Emulation::pluggedCamera(const std::string& layerName,
                                                         const std::string& fullName) const {
    std::lock_guard lock(m_mutex);
    for (const LayerSlot& layer : m_layers)
        if (layer.name == layerName)
            for (const auto& slot : layer.cameras)
                if (slot->camera && slot->description->fullName() == fullName)
                    return slot->camera;
    return nullptr;
}

// ---- Test control ------------------------------------------------------------------------------

std::shared_ptr<Emulation::CameraSlot> Emulation::slotOf(const std::string& fullName) const {
    for (const LayerSlot& layer : m_layers)
        for (const auto& slot : layer.cameras)
            if (slot->description->fullName() == fullName)
                return slot;
    GENICAM_THROW(InvalidArgumentException, "There is no camera called %s", fullName.c_str());
}

std::shared_ptr<EmulatedCamera> Emulation::pluggedCameraOf(const std::string& fullName) const {
    std::shared_ptr<CameraSlot> slot = slotOf(fullName);
    if (!slot->camera)
        GENICAM_THROW(InvalidArgumentException, "The camera %s is not plugged in", fullName.c_str());
    return slot->camera;
}

Emulation::LayerSlot* Emulation::layerOf(const std::string& name) {
    for (LayerSlot& layer : m_layers)
        if (layer.name == name)
            return &layer;
    GENICAM_THROW(InvalidArgumentException, "There is no transport layer called %s", name.c_str());
}

std::shared_ptr<Emulation::CameraSlot> Emulation::newSlot(CameraDescription description) {
    auto slot = std::make_shared<CameraSlot>();
    slot->heldByOtherApplication = description.heldByOtherApplication;
    slot->description = std::make_shared<const CameraDescription>(std::move(description));
    plugIn(slot);
    return slot;
}

void Emulation::plugIn(const std::shared_ptr<CameraSlot>& slot) {
    std::weak_ptr<CameraSlot> weak = slot;
    slot->camera = std::make_shared<EmulatedCamera>(slot->description, slot->heldByOtherApplication,
                                                    [this, weak] { scriptedUnplug(weak); });
}

void Emulation::scriptedUnplug(const std::weak_ptr<CameraSlot>& weak) {
    // On the engine's thread: the unplug itself waits for that thread, so it runs elsewhere.
    m_notifications.post([this, weak] {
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
        announceRemoval(std::move(camera));
        if (const auto delay = slot->description->replugAfterMs)
            m_notifications.post(
                [this, weak] {
                    std::lock_guard lock(m_mutex);
                    if (const auto slot = weak.lock(); slot && !slot->camera)
                        plugIn(slot);
                },
                std::chrono::milliseconds(*delay));
    });
}

void Emulation::announceRemoval(std::shared_ptr<EmulatedCamera> camera) {
    m_notifications.run([camera = std::move(camera)] {
        for (auto& [device, callback] : camera->remove()) {
            try {
                callback(device);
            } catch (...) {
                vtlog::LogTrace(vtlog::LogGetCatID("velto.Emulation"), 256,
                                "A removal callback of %hs threw an exception", camera->fullName().c_str());
            }
        }
    });
}

void Emulation::load(const EmulationDescription& description) {
    std::vector<LayerSlot> previous;
    {
        std::lock_guard lock(m_mutex);
        OperationFaults::instance().clear();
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
                slot.cameras.push_back(newSlot(camera));
            m_layers.push_back(std::move(slot));
        }
    }
    for (LayerSlot& layer : previous)
        for (const auto& slot : layer.cameras)
            if (slot->camera)
                announceRemoval(std::move(slot->camera));
}

void Emulation::reset() {
    load(m_startDescription);
}

std::string Emulation::addCamera(const std::string& layerName, const std::string& cameraJson) {
    std::lock_guard lock(m_mutex);
    LayerSlot* layer = layerOf(layerName);
    TransportLayerDescription layerDescription;
    layerDescription.name = layer->name;
    layerDescription.deviceClass = layer->info.GetDeviceClass().c_str();
    CameraDescription camera = parseCameraDescription(cameraJson, layerDescription);
    const std::string fullName = camera.fullName();
    for (const LayerSlot& other : m_layers)
        for (const auto& slot : other.cameras)
            if (slot->description->fullName() == fullName)
                GENICAM_THROW(InvalidArgumentException, "There is a camera called %s already", fullName.c_str());
    layer->cameras.push_back(newSlot(std::move(camera)));
    return fullName;
}

void Emulation::removeCamera(const std::string& fullName) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        const std::shared_ptr<CameraSlot> slot = slotOf(fullName);
        camera = std::move(slot->camera);
        for (LayerSlot& layer : m_layers)
            std::erase(layer.cameras, slot);
    }
    if (camera)
        announceRemoval(std::move(camera));
}

void Emulation::unplug(const std::string& fullName) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = std::move(slotOf(fullName)->camera);
    }
    if (camera)
        announceRemoval(std::move(camera));
}

void Emulation::replug(const std::string& fullName) {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CameraSlot> slot = slotOf(fullName);
    if (!slot->camera)
        plugIn(slot);
}

void Emulation::setHeldByOtherApplication(const std::string& fullName, bool held) {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CameraSlot> slot = slotOf(fullName);
    slot->heldByOtherApplication = held;
    if (slot->camera)
        slot->camera->setHeldByOtherApplication(held);
}

void Emulation::fireHardwareTrigger(const std::string& fullName, const std::string& line) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = slotOf(fullName)->camera;
    }
    if (camera)
        camera->engine().trigger(line);
}

void Emulation::setFillObserver(const std::string& fullName, veltotest::FillObserver observer, void* context) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = slotOf(fullName)->camera;
    }
    if (!camera)
        GENICAM_THROW(InvalidArgumentException, "The camera %s is not plugged in", fullName.c_str());
    camera->engine().setFillObserver(observer, context);
}

void Emulation::injectFault(const veltotest::Fault& fault) {
    if (OperationFaults::isOperation(fault.target)) {
        OperationFaults::instance().add(fault);
        return;
    }
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = pluggedCameraOf(fault.scope);
    }
    camera->injectFeatureFault(fault);
}

void Emulation::injectGrabResultFault(const veltotest::GrabResultFault& fault) {
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        camera = pluggedCameraOf(fault.camera);
    }
    if (fault.result < 1 || fault.count < 1)
        GENICAM_THROW(InvalidArgumentException, "InjectGrabResultFault: result and count must be at least 1");
    camera->engine().replaceResults(
        {fault.result, fault.count, fault.status, fault.nullBuffer, fault.errorDescription});
}

void Emulation::setRegistrationMemoryLimit(const std::string& fullName, int64_t bytes) {
    std::lock_guard lock(m_mutex);
    pluggedCameraOf(fullName)->setRegistrationMemoryLimit(bytes);
}

void Emulation::clearFaults() {
    OperationFaults::instance().clear();
    std::vector<std::shared_ptr<EmulatedCamera>> cameras;
    {
        std::lock_guard lock(m_mutex);
        for (const LayerSlot& layer : m_layers)
            for (const auto& slot : layer.cameras)
                if (slot->camera)
                    cameras.push_back(slot->camera);
    }
    for (const auto& camera : cameras)
        camera->clearFaults();
}

veltotest::CameraState Emulation::state(const std::string& fullName) const {
    std::shared_ptr<CameraSlot> slot;
    std::shared_ptr<EmulatedCamera> camera;
    {
        std::lock_guard lock(m_mutex);
        slot = slotOf(fullName);
        camera = slot->camera;
    }
    if (camera)
        return camera->state();
    veltotest::CameraState state;
    state.heldByOtherApplication = slot->heldByOtherApplication;
    return state;
}

}  // namespace veltoimpl
