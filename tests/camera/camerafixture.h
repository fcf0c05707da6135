// What the camera tests share: emulated-camera descriptions, a fixture that starts every test from
// a clean emulation and log, and recorders for the two callback kinds the camera calls.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "platform/velto/veltotest.h"

namespace cameratest {

// One emulated camera of a description; the JSON follows platform/velto/README.md.
struct CameraSpec {
    std::string model = "QT-640M";
    std::string serial = "1";
    int64_t width = 640;
    int64_t height = 480;
    int64_t widthIncrement = 1;
    int64_t minWidth = 1;
    std::vector<std::string> pixelFormats = {"Mono8"};
    // Further members of the camera object, e.g. R"("linePadding": 2)".
    std::string extra = {};

    std::string Json() const;
};

// A description with one transport layer holding these cameras.
std::string Description(const std::vector<CameraSpec>& cameras, const std::string& layerName = "GigE",
                        const std::string& deviceClass = "QuorinGigE");

// The identifier (full name) under which the emulation lists a camera.
std::string FullName(const CameraSpec& camera, const std::string& deviceClass = "QuorinGigE");

// Every test begins with logging on, an empty log and no faults; it loads its own description.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Load(const std::string& description) { veltotest::LoadDescription(description); }
    // Opens the camera at a list position under the camera lock.
    static HRESULT Select(CQuorinCamera& camera, int32_t index);
};

struct RecordedFrame {
    uint32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    FormatIndex formatIndex = FormatIndex::kNone;
    int64_t frameCounter = -1;  // ChunkFrameCounter while the frame was handed over, when asked for
    uint32_t threadId = 0;
    std::vector<uint8_t> pixels;  // |height| x |stride| bytes, when asked for
};

// Records every frame handed to it, keeping none. Optionally reads the frame-counter chunk of a node map while
// the frame is handed over, keeps the pixels, or throws after recording (a GenICam exception, or one that is
// none).
class RecordingSampleCallback : public ISampleOutputCallback {
public:
    void OutputSample(const SharedFrame& frame) override;
    void WithdrawFrames() override {}
    void FrameLost() override { ++lost; }

    std::atomic<int> lost{0};  // frames the camera reported lost

    void ReadFrameCounterFrom(GenApi::INodeMap* nodeMap) { m_chunkNodeMap = nodeMap; }
    void KeepPixels() { m_keepPixels = true; }
    enum class Throw { Nothing, GenICamException, OtherException };
    void ThrowAfterRecording(Throw what = Throw::GenICamException) { m_throw = what; }

    // Waits until at least count frames arrived or timeoutMs passed; true when they arrived.
    bool WaitForFrames(size_t count, DWORD timeoutMs);
    std::vector<RecordedFrame> Frames();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<RecordedFrame> m_frames;
    GenApi::INodeMap* m_chunkNodeMap = nullptr;
    bool m_keepPixels = false;
    Throw m_throw = Throw::Nothing;
};

// Counts what the camera reports without a caller.
class RecordingCameraEvents : public ICameraEventCallback {
public:
    void OnAcquisitionFailed(HRESULT) override { ++acquisitionFailures; }
    void OnFramesFailing(HRESULT) override { ++framesFailing; }
    void OnDeviceLost() override { ++devicesLost; }

    std::atomic<int> acquisitionFailures{0};
    std::atomic<int> framesFailing{0};
    std::atomic<int> devicesLost{0};
};

// A configuration client: records "Valid <device>" and "Invalid" in the order it is told.
class RecordingConfigCallback final : public IQuorinGenICamConfigCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DeviceValid(INT_PTR device) override;
    HRESULT STDMETHODCALLTYPE DeviceInvalid() override;

    std::vector<std::string> Events();
    ULONG References() const { return m_references; }

private:
    // Starts unowned: a ComPtr constructed from it takes the first reference.
    std::atomic<ULONG> m_references{0};
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

std::string ValidEvent(Velto::IVeltoDevice* device);
inline const std::string kInvalidEvent = "Invalid";

}  // namespace cameratest
