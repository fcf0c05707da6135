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
        grabber().Open();
}

OpenedCamera::~OpenedCamera() {
    try {
        release();
        m_layer->DestroyDevice(m_device);
        Velto::CTlFactory::GetInstance().ReleaseTl(m_layer);
    } catch (const GenICam::GenericException& e) {
        ADD_FAILURE() << "releasing the camera: " << e.GetDescription();
    }
}

int64_t OpenedCamera::integer(const char* name) {
    return GenApi::CIntegerPtr(features()->GetNode(name))->GetValue();
}

double OpenedCamera::floating(const char* name) {
    return GenApi::CFloatPtr(features()->GetNode(name))->GetValue();
}

void OpenedCamera::set(const char* name, int64_t value) {
    GenApi::CIntegerPtr(features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::set(const char* name, double value) {
    GenApi::CFloatPtr(features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::set(const char* name, bool value) {
    GenApi::CBooleanPtr(features()->GetNode(name))->SetValue(value);
}

void OpenedCamera::set(const char* name, const char* entry) {
    GenApi::CEnumerationPtr(features()->GetNode(name))->FromString(entry);
}

void OpenedCamera::execute(const char* command) {
    GenApi::CCommandPtr(features()->GetNode(command))->Execute();
}

void OpenedCamera::prepare(size_t count, size_t bufferSize) {
    const size_t size = bufferSize ? bufferSize : size_t(integer("PayloadSize"));
    GenApi::INodeMap* grabberFeatures = grabber().GetNodeMap();
    GenApi::CIntegerPtr(grabberFeatures->GetNode("MaxBufferSize"))->SetValue(int64_t(size));
    GenApi::CIntegerPtr(grabberFeatures->GetNode("MaxNumBuffer"))->SetValue(int64_t(count));
    grabber().PrepareGrab();
    m_prepared = true;
    m_buffers.reserve(count);  // the vectors' addresses are the buffers' contexts
    for (size_t i = 0; i < count; ++i) {
        m_buffers.emplace_back(size);
        m_handles.push_back(grabber().RegisterBuffer(m_buffers.back().data(), size));
        grabber().QueueBuffer(m_handles.back(), &m_buffers.back());
    }
}

Velto::GrabResult OpenedCamera::next(uint32_t timeoutMs) {
    Velto::GrabResult result;
    if (!grabber().GetWaitObject().Wait(timeoutMs) || !grabber().RetrieveResult(result))
        ADD_FAILURE() << "no grab result within " << timeoutMs << " ms";
    return result;
}

void OpenedCamera::release() {
    if (!m_prepared)
        return;
    m_prepared = false;
    grabber().CancelGrab();
    Velto::GrabResult result;
    while (grabber().RetrieveResult(result)) {
    }
    for (Velto::StreamBufferHandle handle : m_handles)
        grabber().DeregisterBuffer(handle);
    m_handles.clear();
    m_buffers.clear();
    grabber().FinishGrab();
}

}  // namespace veltotests
