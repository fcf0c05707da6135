#include "platform/velto/camerafeatures.h"

#include <cmath>

#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

namespace {

using namespace GenApi;

constexpr const char* kImageFormat = "ImageFormatControl";
constexpr const char* kAcquisition = "AcquisitionControl";
constexpr const char* kAnalog = "AnalogControl";
constexpr const char* kChunkData = "ChunkDataControl";
constexpr const char* kTransport = "TransportLayerControl";
constexpr const char* kDevice = "DeviceControl";

// Features whose change would change the payload layout: fixed while the camera acquires.
constexpr const char* kLayoutFeatures[] = {"Width", "Height", "PixelFormat", "ChunkModeActive"};

NodeText describe(const char* description) {
    return {.displayName = {}, .description = description, .toolTip = {}};
}

std::vector<EnumEntrySpec> entriesOf(const std::vector<std::string>& names) {
    std::vector<EnumEntrySpec> entries;
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back({.symbolic = names[i].c_str(), .value = int64_t(i)});
    return entries;
}

// The picture's brightness factor (veltotest.h): proportional to the exposure, doubled for every
// 100 raw gain units, and 1 at the exposure and gain the camera is described with.
double brightnessOf(const CameraDescription& description, double exposureUs, int64_t gain) {
    const double described = description.exposureUs.value;
    const double exposure = exposureUs > 0 && described > 0 ? exposureUs / described : 1.0;
    return exposure * std::exp2(double(gain - description.gain.value) / 100.0);
}

}  // namespace

CameraSettings initialSettings(const CameraDescription& description) {
    CameraSettings settings;
    settings.layout = {*pixelTypeFromName(description.pixelFormat), uint32_t(description.width),
                       uint32_t(description.height), description.linePadding};
    settings.chunkMode = description.has("ChunkModeActive") && description.chunkModeActive;
    settings.controls.exposureUs =
        description.has("ExposureTimeAbs") || description.has("ExposureTimeRaw") ? description.exposureUs.value : 0.0;
    const bool hasLimit = description.has("AcquisitionFrameRateAbs") || description.has("AcquisitionFrameRate");
    settings.controls.limitEnabled =
        hasLimit && description.has("AcquisitionFrameRateEnable") && description.frameRateEnable;
    settings.controls.limitFps = hasLimit ? description.frameRate.value : 0.0;
    settings.triggerSource = description.triggerSources.front();
    return settings;
}

CameraFeatures::CameraFeatures(const CameraDescription& description, AcquisitionEngine& engine)
    : m_description(description), m_engine(engine), m_map(description.model.c_str()) {
    m_map.addCategory({.name = kDevice});
    m_map.addCategory({.name = kImageFormat});
    m_map.addCategory({.name = kAcquisition});
    m_map.addCategory({.name = kAnalog});
    m_map.addCategory({.name = kTransport});
    addImageFormat();
    addAcquisition();
    addExposureAndGain();
    addTrigger();
    addChunks();
}

bool CameraFeatures::has(const std::string& feature) const {
    return m_map.nodeMap()->GetNode(feature.c_str()) != nullptr;
}

void CameraFeatures::addImageFormat() {
    const CameraDescription& d = m_description;
    if (d.has("SensorWidth")) {
        m_map.addInteger({.name = "SensorWidth",
                          .category = kDevice,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = describe("Width of the sensor in pixels."),
                          .value = d.sensorWidth,
                          .min = d.sensorWidth,
                          .max = d.sensorWidth});
        remember("SensorWidth");
    }
    if (d.has("SensorHeight")) {
        m_map.addInteger({.name = "SensorHeight",
                          .category = kDevice,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = describe("Height of the sensor in pixels."),
                          .value = d.sensorHeight,
                          .min = d.sensorHeight,
                          .max = d.sensorHeight});
        remember("SensorHeight");
    }
    m_map.addInteger({.name = "Width",
                      .category = kImageFormat,
                      .text = describe("Width of the image in pixels."),
                      .value = d.width,
                      .min = d.minWidth,
                      .max = d.sensorWidth,
                      .inc = d.widthIncrement,
                      .written = [this](int64_t) { settingsChanged(); }});
    m_map.addInteger({.name = "Height",
                      .category = kImageFormat,
                      .text = describe("Height of the image in lines."),
                      .value = d.height,
                      .min = d.minHeight,
                      .max = d.sensorHeight,
                      .inc = d.heightIncrement,
                      .written = [this](int64_t) { settingsChanged(); }});
    std::vector<EnumEntrySpec> formats;
    for (const std::string& name : d.pixelFormats)
        formats.push_back({.symbolic = name.c_str(), .value = int64_t(*pixelTypeFromName(name))});
    m_map.addEnumeration({.name = "PixelFormat",
                          .category = kImageFormat,
                          .text = describe("Format of the pixels in the image."),
                          .entries = formats,
                          .value = d.pixelFormat.c_str(),
                          .written = [this](int64_t) { settingsChanged(); }});
    remember("Width");
    remember("Height");
    remember("PixelFormat");
    if (d.has("PayloadSize")) {
        m_map.addInteger({.name = "PayloadSize",
                          .category = kTransport,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = describe("Bytes of one frame's payload, chunk data included."),
                          .read = [this] { return payloadSize(); }});
        remember("PayloadSize");
    }
}

void CameraFeatures::addAcquisition() {
    const CameraDescription& d = m_description;
    if (d.has("AcquisitionMode")) {
        m_map.addEnumeration({.name = "AcquisitionMode",
                              .category = kAcquisition,
                              .text = describe("Continuous: frames until AcquisitionStop; SingleFrame: one frame "
                                               "per AcquisitionStart."),
                              .entries = {{"SingleFrame", 0}, {"Continuous", 2}},
                              .value = "Continuous",
                              .written = [this](int64_t) { settingsChanged(); }});
        remember("AcquisitionMode");
    }
    if (d.has("AcquisitionStart")) {
        m_map.addCommand({.name = "AcquisitionStart",
                          .category = kAcquisition,
                          .text = describe("Starts the acquisition of frames."),
                          .execute = [this] { setAcquiring(true); }});
        remember("AcquisitionStart");
    }
    if (d.has("AcquisitionStop")) {
        m_map.addCommand({.name = "AcquisitionStop",
                          .category = kAcquisition,
                          .text = describe("Stops the acquisition of frames."),
                          .execute = [this] { setAcquiring(false); }});
        remember("AcquisitionStop");
    }
    if (d.has("AcquisitionFrameRateEnable")) {
        m_map.addBoolean({.name = "AcquisitionFrameRateEnable",
                          .category = kAcquisition,
                          .text = describe("Limits the frame rate to AcquisitionFrameRateAbs."),
                          .value = d.frameRateEnable,
                          .written = [this](bool) { settingsChanged(); }});
        remember("AcquisitionFrameRateEnable");
    }
    // Two names of one limit: the older and the newer naming of the standard.
    const char* const names[] = {"AcquisitionFrameRateAbs", "AcquisitionFrameRate"};
    for (const char* name : names) {
        if (!d.has(name))
            continue;
        const char* other = name == names[0] ? names[1] : names[0];
        m_map.addFloat({.name = name,
                        .category = kAcquisition,
                        .visibility = name == names[0] ? Beginner : Expert,
                        .text = describe("Frame rate limit in frames per second."),
                        .value = d.frameRate.value,
                        .min = d.frameRate.min,
                        .max = d.frameRate.max,
                        .unit = "Hz",
                        .written = [this, other](double value) {
                            if (has(other))
                                m_map.setFloat(other, value);
                            settingsChanged();
                        }});
        remember(name);
    }
    if (d.has("ResultingFrameRateAbs")) {
        m_map.addFloat({.name = "ResultingFrameRateAbs",
                        .category = kAcquisition,
                        .accessMode = RO,
                        .text = describe("The frame rate the camera runs at with its present settings."),
                        .unit = "Hz",
                        .read = [this] { return frameRateOf(m_engine.framePeriodNs(settings())); }});
        remember("ResultingFrameRateAbs");
    }
}

void CameraFeatures::addExposureAndGain() {
    const CameraDescription& d = m_description;
    if (d.has("ExposureMode")) {
        m_map.addEnumeration({.name = "ExposureMode",
                              .category = kAcquisition,
                              .visibility = Expert,
                              .text = describe("How the exposure time is set."),
                              .entries = {{"Timed", 1}}});
        remember("ExposureMode");
    }
    const double timebase = d.exposureRawTimebaseUs;
    if (d.has("ExposureTimeAbs")) {
        m_map.addFloat({.name = "ExposureTimeAbs",
                        .category = kAcquisition,
                        .text = describe("Exposure time in microseconds."),
                        .value = d.exposureUs.value,
                        .min = d.exposureUs.min,
                        .max = d.exposureUs.max,
                        .unit = "us",
                        .written = [this, timebase](double value) {
                            if (has("ExposureTimeRaw"))
                                m_map.setInteger("ExposureTimeRaw", std::llround(value / timebase));
                            settingsChanged();
                        }});
        remember("ExposureTimeAbs");
    }
    if (d.has("ExposureTimeRaw")) {
        m_map.addInteger({.name = "ExposureTimeRaw",
                          .category = kAcquisition,
                          .visibility = Expert,
                          .text = describe("Exposure time in units of the exposure time base."),
                          .value = std::llround(d.exposureUs.value / timebase),
                          .min = int64_t(std::ceil(d.exposureUs.min / timebase)),
                          .max = int64_t(std::floor(d.exposureUs.max / timebase)),
                          .written = [this, timebase](int64_t value) {
                              if (has("ExposureTimeAbs"))
                                  m_map.setFloat("ExposureTimeAbs", double(value) * timebase);
                              settingsChanged();
                          }});
        remember("ExposureTimeRaw");
    }
    if (d.has("GainSelector")) {
        m_map.addEnumeration({.name = "GainSelector",
                              .category = kAnalog,
                              .visibility = Expert,
                              .text = describe("Which gain GainRaw controls."),
                              .entries = entriesOf(d.gainSelector)});
        remember("GainSelector");
    }
    if (d.has("GainRaw")) {
        m_map.addInteger({.name = "GainRaw",
                          .category = kAnalog,
                          .text = describe("Gain in raw sensor units."),
                          .value = d.gain.value,
                          .min = d.gain.min,
                          .max = d.gain.max,
                          .inc = d.gain.increment,
                          .written = [this](int64_t) { settingsChanged(); }});
        remember("GainRaw");
    }
}

void CameraFeatures::addTrigger() {
    const CameraDescription& d = m_description;
    if (d.has("TriggerMode")) {
        m_map.addEnumeration({.name = "TriggerMode",
                              .category = kAcquisition,
                              .text = describe("On: one frame per trigger on TriggerSource."),
                              .entries = {{"Off", 0}, {"On", 1}},
                              .value = "Off",
                              .written = [this](int64_t) { settingsChanged(); }});
        remember("TriggerMode");
    }
    if (d.has("TriggerSource")) {
        m_map.addEnumeration({.name = "TriggerSource",
                              .category = kAcquisition,
                              .text = describe("Where the triggers come from."),
                              .entries = entriesOf(d.triggerSources),
                              .written = [this](int64_t) { settingsChanged(); }});
        remember("TriggerSource");
    }
    if (d.has("TriggerSoftware")) {
        m_map.addCommand({.name = "TriggerSoftware",
                          .category = kAcquisition,
                          .text = describe("A trigger when TriggerSource is Software."),
                          .execute = [this] { m_engine.trigger("Software"); }});
        remember("TriggerSoftware");
    }
}

void CameraFeatures::addChunks() {
    if (!hasChunks())
        return;
    m_map.addCategory({.name = kChunkData, .visibility = Guru});
    m_map.addBoolean({.name = "ChunkModeActive",
                      .category = kChunkData,
                      .visibility = Guru,
                      .text = describe("Appends the frame counter and timestamp chunks to each payload."),
                      .value = m_description.chunkModeActive,
                      .written = [this](bool) { settingsChanged(); }});
    m_map.addInteger({.name = "ChunkFrameCounter",
                      .category = kChunkData,
                      .visibility = Guru,
                      .accessMode = NA,
                      .text = describe("Frame counter of the attached payload.")});
    m_map.addInteger({.name = "ChunkTimestamp",
                      .category = kChunkData,
                      .visibility = Guru,
                      .accessMode = NA,
                      .text = describe("Device timestamp of the attached payload, in nanoseconds."),
                      .unit = "ns"});
    remember("ChunkModeActive");
    remember("ChunkFrameCounter");
    remember("ChunkTimestamp");
}

CameraSettings CameraFeatures::settings() const {
    CameraSettings s = initialSettings(m_description);
    s.layout.pixelType = *pixelTypeFromName(m_map.getEnumeration("PixelFormat").c_str());
    s.layout.width = uint32_t(m_map.getInteger("Width"));
    s.layout.height = uint32_t(m_map.getInteger("Height"));
    if (hasChunks())
        s.chunkMode = m_map.getBoolean("ChunkModeActive");
    if (has("ExposureTimeAbs"))
        s.controls.exposureUs = m_map.getFloat("ExposureTimeAbs");
    else if (has("ExposureTimeRaw"))
        s.controls.exposureUs = double(m_map.getInteger("ExposureTimeRaw")) * m_description.exposureRawTimebaseUs;
    s.layout.brightness = brightnessOf(m_description, s.controls.exposureUs,
                                       has("GainRaw") ? m_map.getInteger("GainRaw") : m_description.gain.value);
    if (has("AcquisitionFrameRateEnable"))
        s.controls.limitEnabled = m_map.getBoolean("AcquisitionFrameRateEnable");
    if (has("AcquisitionFrameRateAbs"))
        s.controls.limitFps = m_map.getFloat("AcquisitionFrameRateAbs");
    else if (has("AcquisitionFrameRate"))
        s.controls.limitFps = m_map.getFloat("AcquisitionFrameRate");
    if (has("TriggerMode"))
        s.triggerMode = m_map.getEnumeration("TriggerMode") == "On";
    if (has("TriggerSource"))
        s.triggerSource = m_map.getEnumeration("TriggerSource").c_str();
    if (has("AcquisitionMode"))
        s.singleFrame = m_map.getEnumeration("AcquisitionMode") == "SingleFrame";
    return s;
}

int64_t CameraFeatures::payloadSize() const {
    if (m_description.payloadSize)
        return *m_description.payloadSize;
    const CameraSettings s = settings();
    const size_t line = lineBytes(s.layout.pixelType, uint64_t(s.layout.width) + s.layout.linePadding);
    return int64_t(line * s.layout.height + (s.chunkMode ? kChunkDataBytes : 0));
}

void CameraFeatures::settingsChanged() {
    m_engine.configure(settings());
}

void CameraFeatures::setAcquiring(bool acquiring) {
    for (const char* name : kLayoutFeatures)
        if (has(name))
            m_map.setAccessMode(name, acquiring ? RO : RW);
    if (acquiring)
        m_engine.start();
    else
        m_engine.stop();
}

void CameraFeatures::stopAcquisition() {
    setAcquiring(false);
}

void CameraFeatures::showChunks(const std::optional<ChunkValues>& values) {
    if (!hasChunks())
        return;
    if (values) {
        m_map.setInteger("ChunkFrameCounter", int64_t(values->frameCounter));
        m_map.setInteger("ChunkTimestamp", int64_t(values->timestamp));
    }
    m_map.setAccessMode("ChunkFrameCounter", values ? RO : NA);
    m_map.setAccessMode("ChunkTimestamp", values ? RO : NA);
}

void CameraFeatures::markRemoved() {
    m_removed = true;
    for (const std::string& feature : m_features)
        m_map.injectFault(feature.c_str(), FaultAccess::Any, "The device has been removed", FaultKind::Runtime);
}

void CameraFeatures::injectFault(const std::string& feature, FaultAccess access, const std::string& description,
                                 FaultKind kind, int count) {
    m_map.injectFault(feature.c_str(), access, description.c_str(), kind, count);
}

void CameraFeatures::clearFaults() {
    m_map.clearFaults();
    if (m_removed)
        markRemoved();
}

}  // namespace veltoimpl
