// Test control of the camera SDK's emulated cameras: what a test (or a scripted run) changes in
// the emulation, the faults it injects, and what it can observe. Never used by the product.
//
// Cameras are named by their full name (CInfoBase::GetFullName), transport layers by their name in
// the description. The description format is documented in platform/velto/README.md. The emulated
// cameras exist whether or not a client has initialised the SDK, so test control works at any
// time; like real cameras they keep their settings across client sessions until reset.
//
// Test pattern. Every frame is a pure function of the pixel position and the frame number, so a
// test can recompute any byte. For frame number n (GrabResult::GetFrameNumber, ChunkFrameCounter)
// and pixel (x, y), with r = (y + 2n) mod 256:
//   c0 = (x + r) mod 256,   c1 = (x mod 256) xor r,   c2 = (x - r) mod 256      (all 0..255)
// Each pixel format stores these samples:
//   Mono8                       c0
//   BayerRG8, BayerGR8,         the colour of the pixel's filter site (site pattern by name, e.g.
//   BayerGB8, BayerBG8          BayerRG8: R at even x and even y, B at odd x and odd y, G elsewhere)
//                               with R = c0, G = c1, B = c2
// Formats of `bits` above 8 store the sample s of their 8-bit counterpart (c0 for Mono, the site's
// colour for Bayer) at full depth: v = (s << (bits - 8)) | ((x xor 2r) mod 2^(bits - 8)), in
//   Mono10, Mono12, Mono16,     16-bit little-endian words
//   Bayer**10, Bayer**12, Bayer**16
//   Mono10p, Mono12p,           one bit stream, each value least significant bit first
//   Bayer**10p, Bayer**12p
//   Mono10Packed, Mono12Packed  per pixel pair: v0 >> (bits - 8), the low bits of v0 in bits 0..3
//                               and of v1 in bits 4..7, v1 >> (bits - 8)
// (Bayer** is any of the four site patterns.)
//   RGB8Packed / BGR8Packed     bytes R G B / B G R with R = c0, G = c1, B = c2
//   RGBA8Packed / BGRA8Packed   bytes R G B 255 / B G R 255
//   YUV444Packed                bytes Y U V with Y = c0, U = c1, V = c2
//   YUV422Packed                per pixel pair (x even): U Y0 V Y1
//   YUV422_YUYV_Packed and      per pixel pair (x even): Y0 U Y1 V
//   YCbCr422_8
//   YUV411Packed                per 8 pixels (x multiple of 8): U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7
// where Y = c0 of each pixel and U, V are c1, c2 of the pixel that starts the chroma group (x rounded
// down to a multiple of 2 for 4:2:2, of 4 for 4:1:1). A line holds width + line padding pixels;
// the padding pixels are 0. A line ends on a whole byte, after ceil((width + padding) * bits / 8)
// bytes: the bits after the last pixel of a packed line are 0, and a 4:1:1 line is cut mid-group.
// The pattern moves up two lines per frame, so Bayer sites keep their colour.
//
// Exposure and gain: at the exposure and gain of its description a camera gives exactly the
// samples above. Otherwise every light sample (c0, c1, c2 of the mono, Bayer and RGB formats, s of the
// deeper ones; Y of the YUV formats, whose U and V stay as above) becomes min(255, round(c * b)) before
// it is stored, with b = (ExposureTimeAbs / described exposure) * 2^((GainRaw - described gain) / 100). A camera
// without the exposure or gain feature leaves that factor at 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/velto.h"

namespace veltotest {

// ---- The emulated world --------------------------------------------------------------------------

// Replaces every transport layer and camera with those of a description (JSON text). Every camera
// plugged in before is lost (its removal callbacks run, as for Unplug); the new ones start fresh,
// with the faults of the new description only. InvalidArgumentException for a bad description,
// which then changes nothing.
VELTO_API void LoadDescription(const std::string& json);
// The same from a file.
VELTO_API void LoadDescriptionFile(const std::string& path);
// Back to the description the SDK started with: the file named by VELTO_EMULATION, or the two
// default cameras.
VELTO_API void ResetEmulation();
// The text of the two default cameras' description.
VELTO_API std::string DefaultDescription();

// Adds one camera (JSON of one entry of "cameras") to a transport layer, plugged in. Returns its
// full name.
VELTO_API std::string AddCamera(const std::string& transportLayer, const std::string& cameraJson);
// Takes the camera away for good (its removal callbacks run).
VELTO_API void RemoveCamera(const std::string& fullName);

// ---- Events ------------------------------------------------------------------------------------

// Pulls the camera's cable: acquisition stops, every feature access of its device objects throws,
// and each registered removal callback runs once on the SDK's notification thread. Returns when
// those callbacks have returned (so it must not be called from one of them, nor while holding a
// lock a callback takes).
VELTO_API void Unplug(const std::string& fullName);
// Plugs it in again: it enumerates again, with the settings of its description, and needs a new
// device object.
VELTO_API void Replug(const std::string& fullName);
// While held, opening the camera with Control or Exclusive fails with AccessException.
VELTO_API void SetHeldByOtherApplication(const std::string& fullName, bool held);
// A pulse on a hardware trigger line (e.g. "Line1"): one frame when the camera is acquiring in
// trigger mode with that TriggerSource.
VELTO_API void FireHardwareTrigger(const std::string& fullName, const std::string& line);

// ---- Faults ------------------------------------------------------------------------------------

// A GenICam exception thrown by an SDK operation or a feature access.
struct Fault {
    // An operation ("IVeltoDevice::Open", the full list is in README.md) or a feature name
    // ("Width", also the stream grabber's "MaxBufferSize" and the transport layer's
    // "MigrationModeEnable").
    std::string target = {};
    // The camera's full name; for transport-layer operations the transport layer's name; empty:
    // any (operations only).
    std::string scope = {};
    std::string description = {};
    genapiimpl::FaultKind kind = genapiimpl::FaultKind::Generic;
    // Feature faults only: which accesses throw.
    genapiimpl::FaultAccess access = genapiimpl::FaultAccess::Any;
    // How many calls throw; negative: every call until cleared.
    int count = -1;
};
// Feature faults apply to the camera as it is now (a re-plugged camera starts without them).
VELTO_API void InjectFault(const Fault& fault);

// Replaces grab results of a camera. Results are counted per camera from this call: result 1 is
// the next buffer the camera fills.
struct GrabResultFault {
    std::string camera = {};
    uint64_t result = 1;  // the first result affected
    int count = 1;        // consecutive results affected
    Velto::EGrabStatus status = Velto::Failed;
    bool nullBuffer = false;  // status Grabbed with a null buffer pointer (status is then ignored)
    std::string errorDescription = "Frame lost on the link";
};
VELTO_API void InjectGrabResultFault(const GrabResultFault& fault);

// Registering buffers fails with BadAllocException once the camera's registered blocks would take
// more than this many bytes. Negative: no limit.
VELTO_API void SetRegistrationMemoryLimit(const std::string& fullName, int64_t bytes);

// Clears every injected fault, grab-result fault and memory limit (also those of descriptions).
VELTO_API void ClearFaults();

// ---- Observation -------------------------------------------------------------------------------

struct CameraState {
    bool plugged = false;
    bool heldByOtherApplication = false;
    int openDevices = 0;                // device objects of this camera that are open
    uint64_t opens = 0;                 // successful opens of a device object since plugged in
    uint32_t controllerAccessBits = 0;  // AccessModeSet::Bits of the device that has control, 0: none
    bool acquiring = false;
    uint64_t framesMade = 0;       // frames the sensor made since plugged in (the frame counter)
    uint64_t framesLost = 0;       // of those, frames no queued buffer was there for
    uint64_t resultsFilled = 0;    // buffers handed back with a frame (or a replaced result)
    uint64_t triggersIgnored = 0;  // triggers that came while the camera could not take one
    // The stream grabbers of its device objects:
    int buffersRegistered = 0;   // buffers registered now
    uint64_t grabsPrepared = 0;  // successful PrepareGrab calls since plugged in
    uint64_t grabsFinished = 0;  // of those, grabs finished since (FinishGrab, Close, or the device object's end)
};
// InvalidArgumentException for an unknown camera.
VELTO_API CameraState GetCameraState(const std::string& fullName);

// For benchmarks: called on the camera's own thread each time it hands back a buffer it filled with
// a frame, with that frame's number, until replaced (null: none). It runs while the camera waits,
// so it must be quick. InvalidArgumentException for an unknown or unplugged camera.
using FillObserver = void (*)(void* context, uint64_t frameNumber);
VELTO_API void SetFillObserver(const std::string& fullName, FillObserver observer, void* context);

// ---- The log sink --------------------------------------------------------------------------------

struct LogRecord {
    std::string category = {};
    uint32_t level = 0;
    std::string text = {};
    uint32_t threadId = 0;
};
// The most recent messages (at most the last 10000), oldest first.
VELTO_API std::vector<LogRecord> LogRecords();
VELTO_API void ClearLog();

}  // namespace veltotest
