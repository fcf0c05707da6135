// What the emulation is made of: transport layers and the cameras on them, read from a JSON
// description (the format is documented in README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

struct SensorTiming {
    int64_t lineTimeNs = 15000;              // readout time of one line at the sensor
    int64_t frameOverheadNs = 0;             // added once per frame
    int64_t linkBytesPerSecond = 125000000;  // what the link carries
    bool exposureOverlap = true;             // the next exposure runs during the readout
    bool asFastAsPossible = false;           // no waiting for the schedule; see README.md
};

struct IntegerRange {
    int64_t min = 0;
    int64_t max = 0;
    int64_t increment = 1;
    int64_t value = 0;
};

struct FloatRange {
    double min = 0.0;
    double max = 0.0;
    double value = 0.0;
};

// A fault that the description injects into every incarnation of a camera.
struct DescribedFault {
    std::string target;
    std::string description;
    genapiimpl::FaultKind kind = genapiimpl::FaultKind::Generic;
    genapiimpl::FaultAccess access = genapiimpl::FaultAccess::Any;
    int count = -1;
};

struct DescribedGrabResultFault {
    uint64_t result = 1;
    int count = 1;
    Velto::EGrabStatus status = Velto::Failed;
    bool nullBuffer = false;
    std::string errorDescription;
};

struct CameraDescription {
    std::string vendor = "Quorin";
    std::string model;
    std::string serial;
    std::string deviceClass;  // the transport layer's unless given

    int64_t sensorWidth = 0;
    int64_t sensorHeight = 0;
    int64_t widthIncrement = 1;
    int64_t heightIncrement = 1;
    int64_t minWidth = 1;
    int64_t minHeight = 1;
    int64_t width = 0;  // initial size; the sensor size unless given
    int64_t height = 0;
    std::vector<std::string> pixelFormats;  // entry names, in the camera's order
    std::string pixelFormat;                // initial entry; the first unless given
    uint32_t linePadding = 0;               // pixels at the end of every line
    std::optional<int64_t> payloadSize;     // replaces the computed PayloadSize

    SensorTiming timing;
    FloatRange exposureUs{35.0, 1000000.0, 10000.0};
    double exposureRawTimebaseUs = 1.0;
    IntegerRange gain{0, 500, 1, 0};
    FloatRange frameRate{0.1, 1000.0, 30.0};
    bool frameRateEnable = false;
    std::vector<std::string> gainSelector{"All"};
    std::vector<std::string> triggerSources{"Software", "Line1", "Line2"};
    bool chunkModeActive = false;

    std::set<std::string> omitted;  // optional features left out

    bool heldByOtherApplication = false;
    std::optional<int64_t> registrationMemoryLimit;
    std::optional<uint64_t> unplugAfterFrames;
    std::optional<uint32_t> replugAfterMs;
    std::vector<DescribedFault> faults;
    std::vector<DescribedGrabResultFault> grabResultFaults;

    bool Has(const std::string& feature) const { return omitted.count(feature) == 0; }
    std::string FriendlyName() const { return model + " (" + serial + ")"; }
    std::string FullName() const { return deviceClass + "#" + model + "#" + serial; }
};

struct TransportLayerDescription {
    std::string name;         // friendly name, e.g. "GigE"
    std::string deviceClass;  // full name and device class, e.g. "QuorinGigE"
    std::vector<CameraDescription> cameras;
};

struct EmulationDescription {
    std::vector<TransportLayerDescription> transportLayers;
};

// Optional features: any of them can be left out with "omit".
const std::vector<std::string>& OptionalFeatures();

// InvalidArgumentException naming the problem for a text that is no valid description.
EmulationDescription ParseEmulationDescription(const std::string& json);
EmulationDescription ReadEmulationDescriptionFile(const std::string& path);
CameraDescription ParseCameraDescription(const std::string& json, const TransportLayerDescription& layer);

// The two cameras that exist when no description is given.
const std::string& DefaultDescriptionText();

}  // namespace veltoimpl
