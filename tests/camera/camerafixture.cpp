/*
 * Turns camera specs into the JSON description the emulation loads and records what the callbacks
 * receive, so that tests can check it from their own thread. Json writes one camera, Description
 * wraps several in one transport layer, and FullName builds the name by which tests address a
 * camera's state and faults. The recorders append under a mutex on whichever thread calls them and
 * hand out copies. SetUp clears faults and log, and TearDown resets the emulation.
 */
#include "tests/camera/camerafixture.h"

#include <stdexcept>

#include <chrono>
#include <cstdio>

#include "camera/nodeaccess.h"
#include "platform/velto/vtlog.h"

namespace cameratest {

// Values are inserted without escaping, so they must not contain quotes or backslashes. The extra
// text goes in last as ready JSON members, without a leading comma or enclosing braces.
std::string CameraSpec::Json() const {
    std::string formats;
    for (const std::string& format : pixelFormats)
        formats += (formats.empty() ? "\"" : ", \"") + format + "\"";
    std::string json = "{\"model\": \"" + model + "\", \"serial\": \"" + serial +
                       "\", \"sensor\": {\"width\": " + std::to_string(width) +
                       ", \"height\": " + std::to_string(height) +
                       ", \"widthIncrement\": " + std::to_string(widthIncrement) +
                       ", \"minWidth\": " + std::to_string(minWidth) + "}, \"pixelFormats\": [" + formats + "]";
    if (!extra.empty())
        json += ", " + extra;
    return json + "}";
}

std::string Description(const std::vector<CameraSpec>& cameras, const std::string& layerName,
                        const std::string& deviceClass) {
    std::string list;
    for (const CameraSpec& camera : cameras)
        list += (list.empty() ? "" : ", ") + camera.Json();
    return "{\"transportLayers\": [{\"name\": \"" + layerName + "\", \"deviceClass\": \"" + deviceClass +
           "\", \"cameras\": [" + list + "]}]}";
}

// The device class must be the one given to Description, or the name matches no camera.
std::string FullName(const CameraSpec& camera, const std::string& deviceClass) {
    return deviceClass + "#" + camera.model + "#" + camera.serial;
}

void CameraTest::SetUp() {
    vtlog::LogEnable(true);
    veltotest::ClearFaults();
    veltotest::ClearLog();
}

void CameraTest::TearDown() {
    veltotest::ClearFaults();
    veltotest::ResetEmulation();
}

HRESULT CameraTest::Select(CQuorinCamera& camera, int32_t index) {
    const auto lock = camera.LockCamera();
    return camera.SelectCamera(index);
}

void RecordingSampleCallback::OutputSample(const SharedFrame& handed) {
    RecordedFrame frame;
    frame.width = handed->width;
    frame.height = handed->height;
    frame.stride = handed->stride;
    frame.formatIndex = handed->formatIndex;
    frame.threadId = GetCurrentThreadId();
    if (m_chunkNodeMap)
        GetNodeInteger(m_chunkNodeMap, "ChunkFrameCounter", &frame.frameCounter);
    if (m_keepPixels)
        frame.pixels.assign(handed->data, handed->data + handed->Bytes());
    {
        // Only the append is locked; the pixels were copied before, so a reader is not held up by
        // that.
        std::lock_guard guard(m_lock);
        m_frames.push_back(std::move(frame));
    }
    m_arrived.notify_all();
    // Thrown after the frame is stored and waiters are woken, on every call while m_throw is set.
    if (m_throw == Throw::GenICamException)
        throw GenICam::RuntimeException("The callback failed");
    if (m_throw == Throw::OtherException)
        throw std::runtime_error("The callback failed");
}

bool RecordingSampleCallback::WaitForFrames(size_t count, DWORD timeoutMs) {
    std::unique_lock lock(m_lock);
    // The predicate is checked before waiting, so frames that arrived earlier count at once.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= count; });
}

std::vector<RecordedFrame> RecordingSampleCallback::Frames() {
    std::lock_guard guard(m_lock);
    return m_frames;
}

HRESULT RecordingConfigCallback::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IQuorinGenICamConfigCallback)) {
        *object = static_cast<IQuorinGenICamConfigCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RecordingConfigCallback::Release() {
    // Kept in a local, because m_references is gone once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT RecordingConfigCallback::DeviceValid(INT_PTR device) {
    std::lock_guard guard(m_lock);
    m_events.push_back(ValidEvent(reinterpret_cast<Velto::IVeltoDevice*>(device)));
    return S_OK;
}

HRESULT RecordingConfigCallback::DeviceInvalid() {
    std::lock_guard guard(m_lock);
    m_events.push_back(kInvalidEvent);
    return S_OK;
}

std::vector<std::string> RecordingConfigCallback::Events() {
    std::lock_guard guard(m_lock);
    return m_events;
}

// Tests can build the expected text with the same function, so the platform's %p format does not
// matter.
std::string ValidEvent(Velto::IVeltoDevice* device) {
    char text[40];
    std::snprintf(text, sizeof text, "Valid %p", static_cast<void*>(device));
    return text;
}

}  // namespace cameratest
