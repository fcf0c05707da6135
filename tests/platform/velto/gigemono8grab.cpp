#include "tests/platform/velto/gigemono8grab.h"

using namespace Velto;

GigeMono8Grab::GigeMono8Grab(IVeltoDevice* device, int64_t packetSize, double frameRate, size_t bufferCount)
    : m_features(device->GetNodeMap()), m_grabber(device->GetStreamGrabber(0)) {
    GenApi::CEnumerationPtr(m_features->GetNode("PixelFormat"))->FromString("Mono8");
    GenApi::CFloatPtr(m_features->GetNode("AcquisitionFrameRate"))->SetValue(frameRate);
    const size_t payload = size_t(GenApi::CIntegerPtr(m_features->GetNode("PayloadSize"))->GetValue());

    m_grabber->Open();
    GenApi::CIntegerPtr(m_grabber->GetNodeMap()->GetNode("PacketSize"))->SetValue(packetSize);
    m_blocks.assign(bufferCount, std::vector<uint8_t>(payload));
    for (auto& block : m_blocks)
        m_handles.push_back(m_grabber->RegisterBuffer(block.data(), block.size()));
    m_grabber->PrepareGrab();
    for (StreamBufferHandle handle : m_handles)
        m_grabber->QueueBuffer(handle);
    GenApi::CCommandPtr(m_features->GetNode("AcquisitionStart"))->Execute();
}

GigeMono8Grab::~GigeMono8Grab() {
    try {
        if (!m_stopped)
            Stop();
        Release();
    } catch (const GenICam::GenericException&) {
        // Only while a failure of the grab itself unwinds: that failure is the one to report.
    }
}

std::vector<EGrabStatus> GigeMono8Grab::Stop(const std::function<void(IStreamGrabber*)>& stopped) {
    m_stopped = true;
    GenApi::CCommandPtr(m_features->GetNode("AcquisitionStop"))->Execute();
    if (stopped)
        stopped(m_grabber);
    m_grabber->CancelGrab();
    std::vector<EGrabStatus> left;
    GrabResult result;
    while (m_grabber->RetrieveResult(result))
        left.push_back(result.Status());
    return left;
}

void GigeMono8Grab::Release() {
    for (StreamBufferHandle handle : m_handles)
        m_grabber->DeregisterBuffer(handle);
    m_grabber->FinishGrab();
    m_grabber->Close();
}
