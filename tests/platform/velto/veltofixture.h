// What the SDK tests share: small camera descriptions, a fixture that gives every test an
// initialised SDK and leaves the emulation as it found it, and an opened camera ready to stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/genicam/genapi.h"
#include "platform/velto/velto.h"
#include "platform/velto/veltotest.h"

namespace veltotests {

// A description with one transport layer holding these camera objects (JSON, comma-separated).
std::string OneLayer(const std::string& cameras, const std::string& layer = "GigE");
std::string FullName(const std::string& model, const std::string& serial,
                     const std::string& deviceClass = "QuorinGigE");

// A camera object of model "QT-1", with further members, e.g. R"("linePadding": 2)".
std::string Camera(const std::string& serial, int width, int height, const std::string& pixelFormats = R"(["Mono8"])",
                   const std::string& extra = "");

class VeltoTest : public ::testing::Test {
protected:
    void TearDown() override;

    Velto::VeltoAutoInitTerm m_guard;
};

// A camera opened through its transport layer, its stream grabber open.
class OpenedCamera {
public:
    explicit OpenedCamera(const std::string& fullName,
                          Velto::AccessModeSet mode = Velto::Control | Velto::Stream | Velto::Event);
    ~OpenedCamera();
    OpenedCamera(const OpenedCamera&) = delete;
    OpenedCamera& operator=(const OpenedCamera&) = delete;

    Velto::IVeltoDevice& Device() { return *m_device; }
    Velto::IStreamGrabber& Grabber() { return *m_device->GetStreamGrabber(0); }
    GenApi::INodeMap* Features() { return m_device->GetNodeMap(); }

    int64_t Integer(const char* name);
    double Floating(const char* name);
    void Set(const char* name, int64_t value);
    void Set(const char* name, double value);
    void Set(const char* name, bool value);
    void Set(const char* name, const char* entry);
    void Execute(const char* command);

    // Prepares the grab and queues count buffers of bufferSize bytes (0: PayloadSize).
    void Prepare(size_t count = 4, size_t bufferSize = 0);
    // The next result; fails the test when none comes within the time-out.
    Velto::GrabResult Next(uint32_t timeoutMs = 5000);
    void Requeue(const Velto::GrabResult& result) { Grabber().QueueBuffer(result.Handle(), result.Context()); }
    // Cancels, retrieves what is left, deregisters every buffer and finishes the grab.
    void Release();

private:
    Velto::ITransportLayer* m_layer = nullptr;
    Velto::IVeltoDevice* m_device = nullptr;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<Velto::StreamBufferHandle> m_handles;
    bool m_prepared = false;
};

// The transport layer that lists this camera, created (release it with ReleaseTl), or null.
Velto::ITransportLayer* LayerOf(const std::string& fullName, Velto::CDeviceInfo* info = nullptr);

}  // namespace veltotests
