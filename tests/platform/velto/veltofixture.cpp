#include "tests/platform/velto/veltofixture.h"

namespace veltotests {

std::string OneLayer(const std::string& cameras, const std::string& layer) {
    return R"({"transportLayers": [{"name": ")" + layer + R"(", "cameras": [)" + cameras + "]}]}";
}

std::string FullName(const std::string& model, const std::string& serial, const std::string& deviceClass) {
    return deviceClass + "#" + model + "#" + serial;
}

std::string Camera(const std::string& serial, int width, int height, const std::string& pixelFormats,
                   const std::string& extra) {
    return R"({"model": "QT-1", "serial": ")" + serial + R"(", "sensor": {"width": )" + std::to_string(width) +
           R"(, "height": )" + std::to_string(height) + R"(}, "pixelFormats": )" + pixelFormats +
           (extra.empty() ? "" : ", " + extra) + "}";
}

void VeltoTest::TearDown() {
    veltotest::ClearFaults();
    veltotest::ResetEmulation();
}

Velto::ITransportLayer* LayerOf(const std::string& fullName, Velto::CDeviceInfo* info) {
    Velto::CTlFactory& factory = Velto::CTlFactory::GetInstance();
    Velto::TlInfoList layers;
    factory.EnumerateTls(layers);
    for (const Velto::CTlInfo& layerInfo : layers) {
        Velto::ITransportLayer* layer = factory.CreateTl(layerInfo);
        Velto::DeviceInfoList devices;
        layer->EnumerateDevices(devices);
        for (const Velto::CDeviceInfo& device : devices)
            if (device.GetFullName() == fullName.c_str()) {
                if (info)
                    *info = device;
                return layer;
            }
        factory.ReleaseTl(layer);
    }
    return nullptr;
}

OpenedCamera::OpenedCamera(const std::string& fullName, Velto::AccessModeSet mode) {
    Velto::CDeviceInfo info;
    m_layer = LayerOf(fullName, &info);
    if (!m_layer)
        throw std::runtime_error("no camera called " + fullName);
    m_device = m_layer->CreateDevice(info);
    m_device->Open(mode);
    if (mode.Contains(Velto::Stream))
        Grabber().Open();
}

OpenedCamera::~OpenedCamera() {
    try {
        Release();
        m_layer->DestroyDevice(m_device);
        Velto::CTlFactory::GetInstance().ReleaseTl(m_layer);
    } catch (const GenICam::GenericException& e) {
        ADD_FAILURE() << "releasing the camera: " << e.GetDescription();
    }
}

int64_t OpenedCamera::Integer(const char* name) {
    return GenApi::CIntegerPtr(Features()->GetNode(name))->GetValue();
}

double OpenedCamera::Floating(const char* name) {
    return GenApi::CFloatPtr(Features()->GetNode(name))->GetValue();
}

void OpenedCamera::Set(const char* name, int64_t value) {
    GenApi::CIntegerPtr(Features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::Set(const char* name, double value) {
    GenApi::CFloatPtr(Features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::Set(const char* name, bool value) {
    GenApi::CBooleanPtr(Features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::Set(const char* name, const char* entry) {
    GenApi::CEnumerationPtr(Features()->GetNode(name))->FromString(entry);
}

void OpenedCamera::Execute(const char* command) {
    GenApi::CCommandPtr(Features()->GetNode(command))->Execute();
}

void OpenedCamera::Prepare(size_t count, size_t bufferSize) {
    const size_t size = bufferSize ? bufferSize : size_t(Integer("PayloadSize"));
    GenApi::INodeMap* grabberFeatures = Grabber().GetNodeMap();
    GenApi::CIntegerPtr(grabberFeatures->GetNode("MaxBufferSize"))->SetValue(int64_t(size));
    GenApi::CIntegerPtr(grabberFeatures->GetNode("MaxNumBuffer"))->SetValue(int64_t(count));
    Grabber().PrepareGrab();
    m_prepared = true;
    m_buffers.reserve(count);  // the vectors' addresses are the buffers' contexts
    for (size_t i = 0; i < count; ++i) {
        m_buffers.emplace_back(size);
        m_handles.push_back(Grabber().RegisterBuffer(m_buffers.back().data(), size));
        Grabber().QueueBuffer(m_handles.back(), &m_buffers.back());
    }
}

Velto::GrabResult OpenedCamera::Next(uint32_t timeoutMs) {
    Velto::GrabResult result;
    if (!Grabber().GetWaitObject().Wait(timeoutMs) || !Grabber().RetrieveResult(result))
        ADD_FAILURE() << "no grab result within " << timeoutMs << " ms";
    return result;
}

void OpenedCamera::Release() {
    if (!m_prepared)
        return;
    m_prepared = false;
    Grabber().CancelGrab();
    Velto::GrabResult result;
    while (Grabber().RetrieveResult(result)) {
    }
    for (Velto::StreamBufferHandle handle : m_handles)
        Grabber().DeregisterBuffer(handle);
    m_handles.clear();
    m_buffers.clear();
    Grabber().FinishGrab();
}

}  // namespace veltotests
