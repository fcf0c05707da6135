/*
 * Builds the GenICam node map of one emulated camera from its description and keeps the
 * acquisition engine in step with it. A write to a feature that affects frames runs a callback to
 * SettingsChanged, which collects the node values into a CameraSettings and hands that to the
 * engine. The start and stop commands go through SetAcquiring, which also switches the access to
 * the features that fix the payload layout. InitialSettings derives settings from the description
 * alone, and Settings starts from them, so features left out of the map still have a value. The
 * engine is not copied and must outlive this object.
 */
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

genapiimpl::NodeText Describe(const char* description) {
    return {.displayName = {}, .description = description, .toolTip = {}};
}

// The value of an entry is its position in the list: Software, Line1 and Line2 become 0, 1 and 2.
std::vector<genapiimpl::EnumEntrySpec> EntriesOf(const std::vector<std::string>& names) {
    std::vector<genapiimpl::EnumEntrySpec> entries;
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back({.symbolic = names[i].c_str(), .value = int64_t(i)});
    return entries;
}

// The picture's brightness factor (veltotest.h): proportional to the exposure, doubled for every
// 100 raw gain units, and 1 at the exposure and gain the camera is described with.
double BrightnessOf(const CameraDescription& description, double exposureUs, int64_t gain) {
    const double described = description.exposureUs.value;
    const double exposure = exposureUs > 0 && described > 0 ? exposureUs / described : 1.0;
    // With 20000 us against a described 10000 us and a gain 100 above the described one, the
    // result is 2 * 2 = 4. A gain 100 below halves the factor instead.
    return exposure * std::exp2(double(gain - description.gain.value) / 100.0);
}

}  // namespace

// Needs a description that passed the parser: it dereferences the pixel type and takes the first
// trigger source without testing either. triggerMode and singleFrame keep their false defaults,
// matching the Off and Continuous values the nodes start with.
CameraSettings InitialSettings(const CameraDescription& description) {
    CameraSettings settings;
    settings.layout = {*PixelTypeFromName(description.pixelFormat), uint32_t(description.width),
                       uint32_t(description.height), description.linePadding};
    settings.chunkMode = description.Has("ChunkModeActive") && description.chunkModeActive;
    // The conditional applies to the whole or-expression, so one exposure feature of either name
    // is enough. Without both, 0.0 marks the exposure as absent, and BrightnessOf then uses an
    // exposure factor of 1.
    settings.controls.exposureUs =
        description.Has("ExposureTimeAbs") || description.Has("ExposureTimeRaw") ? description.exposureUs.value : 0.0;
    // Either spelling of the rate feature provides a limit. If both are omitted, limitEnabled is
    // false here even with frameRateEnable set in the description, and limitFps is 0.
    const bool hasLimit = description.Has("AcquisitionFrameRateAbs") || description.Has("AcquisitionFrameRate");
    settings.controls.limitEnabled =
        hasLimit && description.Has("AcquisitionFrameRateEnable") && description.frameRateEnable;
    settings.controls.limitFps = hasLimit ? description.frameRate.value : 0.0;
    settings.triggerSource = description.triggerSources.front();
    return settings;
}

// The callbacks made by the Add methods capture this, so the object must stay at one address for
// as long as the map can run them. Chunk nodes get their category in AddChunks, so a camera
// without chunks does not show an empty one.
CameraFeatures::CameraFeatures(const CameraDescription& description, AcquisitionEngine& engine)
    : m_description(description), m_engine(engine), m_map(description.model.c_str()) {
    m_map.AddCategory({.name = kDevice});
    m_map.AddCategory({.name = kImageFormat});
    m_map.AddCategory({.name = kAcquisition});
    m_map.AddCategory({.name = kAnalog});
    m_map.AddCategory({.name = kTransport});
    AddImageFormat();
    AddAcquisition();
    AddExposureAndGain();
    AddTrigger();
    AddChunks();
}

// Asks the map and not the description, so it answers for what was really built. A node that is
// present but not available still counts.
bool CameraFeatures::Has(const std::string& feature) const {
    return m_map.NodeMap()->GetNode(feature.c_str()) != nullptr;
}

void CameraFeatures::AddImageFormat() {
    const CameraDescription& d = m_description;
    if (d.Has("SensorWidth")) {
        m_map.AddInteger({.name = "SensorWidth",
                          .category = kDevice,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = Describe("Width of the sensor in pixels."),
                          .value = d.sensorWidth,
                          .min = d.sensorWidth,
                          .max = d.sensorWidth});
        Remember("SensorWidth");
    }
    if (d.Has("SensorHeight")) {
        m_map.AddInteger({.name = "SensorHeight",
                          .category = kDevice,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = Describe("Height of the sensor in pixels."),
                          .value = d.sensorHeight,
                          .min = d.sensorHeight,
                          .max = d.sensorHeight});
        Remember("SensorHeight");
    }
    // The callback ignores the new value and has the settings read back from the map, so the map
    // must hold the value by the time it runs. The limits are the ones ReadFormats checked the
    // initial size against.
    m_map.AddInteger({.name = "Width",
                      .category = kImageFormat,
                      .text = Describe("Width of the image in pixels."),
                      .value = d.width,
                      .min = d.minWidth,
                      .max = d.sensorWidth,
                      .inc = d.widthIncrement,
                      .written = [this](int64_t) { SettingsChanged(); }});
    m_map.AddInteger({.name = "Height",
                      .category = kImageFormat,
                      .text = Describe("Height of the image in lines."),
                      .value = d.height,
                      .min = d.minHeight,
                      .max = d.sensorHeight,
                      .inc = d.heightIncrement,
                      .written = [this](int64_t) { SettingsChanged(); }});
    // Each entry's value is the numeric pixel type, unlike the positions EntriesOf hands out. The
    // dereference relies on ReadFormats having refused unknown names.
    std::vector<genapiimpl::EnumEntrySpec> formats;
    for (const std::string& name : d.pixelFormats)
        formats.push_back({.symbolic = name.c_str(), .value = int64_t(*PixelTypeFromName(name))});
    m_map.AddEnumeration({.name = "PixelFormat",
                          .category = kImageFormat,
                          .text = Describe("Format of the pixels in the image."),
                          .entries = formats,
                          .value = d.pixelFormat.c_str(),
                          .written = [this](int64_t) { SettingsChanged(); }});
    Remember("Width");
    Remember("Height");
    Remember("PixelFormat");
    if (d.Has("PayloadSize")) {
        m_map.AddInteger({.name = "PayloadSize",
                          .category = kTransport,
                          .visibility = Expert,
                          .accessMode = RO,
                          .text = Describe("Bytes of one frame's payload, chunk data included."),
                          .read = [this] { return PayloadSize(); }});
        Remember("PayloadSize");
    }
}

void CameraFeatures::AddAcquisition() {
    const CameraDescription& d = m_description;
    if (d.Has("AcquisitionMode")) {
        m_map.AddEnumeration({.name = "AcquisitionMode",
                              .category = kAcquisition,
                              .text = Describe("Continuous: frames until AcquisitionStop; SingleFrame: one frame "
                                               "per AcquisitionStart."),
                              .entries = {{"SingleFrame", 0}, {"Continuous", 2}},
                              .value = "Continuous",
                              .written = [this](int64_t) { SettingsChanged(); }});
        Remember("AcquisitionMode");
    }
    if (d.Has("AcquisitionStart")) {
        m_map.AddCommand({.name = "AcquisitionStart",
                          .category = kAcquisition,
                          .text = Describe("Starts the acquisition of frames."),
                          .execute = [this] { SetAcquiring(true); }});
        Remember("AcquisitionStart");
    }
    if (d.Has("AcquisitionStop")) {
        m_map.AddCommand({.name = "AcquisitionStop",
                          .category = kAcquisition,
                          .text = Describe("Stops the acquisition of frames."),
                          .execute = [this] { SetAcquiring(false); }});
        Remember("AcquisitionStop");
    }
    if (d.Has("AcquisitionFrameRateEnable")) {
        m_map.AddBoolean({.name = "AcquisitionFrameRateEnable",
                          .category = kAcquisition,
                          .text = Describe("Limits the frame rate to AcquisitionFrameRateAbs."),
                          .value = d.frameRateEnable,
                          .written = [this](bool) { SettingsChanged(); }});
        Remember("AcquisitionFrameRateEnable");
    }
    // Two names of one limit: the older and the newer naming of the standard.
    const char* const names[] = {"AcquisitionFrameRateAbs", "AcquisitionFrameRate"};
    for (const char* name : names) {
        if (!d.Has(name))
            continue;
        // Compares pointers, which works because name is copied from this very array; equal text
        // from elsewhere need not match.
        const char* other = name == names[0] ? names[1] : names[0];
        m_map.AddFloat({.name = name,
                        .category = kAcquisition,
                        .visibility = name == names[0] ? Beginner : Expert,
                        .text = Describe("Frame rate limit in frames per second."),
                        .value = d.frameRate.value,
                        .min = d.frameRate.min,
                        .max = d.frameRate.max,
                        .unit = "Hz",
                        .written = [this, other](double value) {
                            // Settings reads AcquisitionFrameRateAbs first, so a write of 25 to
                            // AcquisitionFrameRate has to be copied to the other node before
                            // SettingsChanged, or the engine would keep the old limit. The other
                            // node is looked up at write time because it does not exist yet when
                            // the first callback is made.
                            if (Has(other))
                                m_map.SetFloat(other, value);
                            SettingsChanged();
                        }});
        Remember(name);
    }
    if (d.Has("ResultingFrameRateAbs")) {
        m_map.AddFloat({.name = "ResultingFrameRateAbs",
                        .category = kAcquisition,
                        .accessMode = RO,
                        .text = Describe("The frame rate the camera runs at with its present settings."),
                        .unit = "Hz",
                        .read = [this] { return FrameRateOf(m_engine.FramePeriodNs(Settings())); }});
        Remember("ResultingFrameRateAbs");
    }
}

void CameraFeatures::AddExposureAndGain() {
    const CameraDescription& d = m_description;
    if (d.Has("ExposureMode")) {
        m_map.AddEnumeration({.name = "ExposureMode",
                              .category = kAcquisition,
                              .visibility = Expert,
                              .text = Describe("How the exposure time is set."),
                              .entries = {{"Timed", 1}}});
        Remember("ExposureMode");
    }
    const double timebase = d.exposureRawTimebaseUs;
    if (d.Has("ExposureTimeAbs")) {
        m_map.AddFloat({.name = "ExposureTimeAbs",
                        .category = kAcquisition,
                        .text = Describe("Exposure time in microseconds."),
                        .value = d.exposureUs.value,
                        .min = d.exposureUs.min,
                        .max = d.exposureUs.max,
                        .unit = "us",
                        .written = [this, timebase](double value) {
                            // The engine gets the unrounded time because Settings prefers
                            // ExposureTimeAbs. With a time base of 2, writing 101 stores
                            // llround(50.5) = 51 in ExposureTimeRaw, while the exposure stays 101
                            // us.
                            if (Has("ExposureTimeRaw"))
                                m_map.SetInteger("ExposureTimeRaw", std::llround(value / timebase));
                            SettingsChanged();
                        }});
        Remember("ExposureTimeAbs");
    }
    if (d.Has("ExposureTimeRaw")) {
        // The limits round inwards so that no raw value within them maps outside the microsecond
        // range. With a minimum of 35 us and a time base of 10 the raw minimum is 4, that is 40
        // us; rounding down would give 30 us.
        m_map.AddInteger({.name = "ExposureTimeRaw",
                          .category = kAcquisition,
                          .visibility = Expert,
                          .text = Describe("Exposure time in units of the exposure time base."),
                          .value = std::llround(d.exposureUs.value / timebase),
                          .min = int64_t(std::ceil(d.exposureUs.min / timebase)),
                          .max = int64_t(std::floor(d.exposureUs.max / timebase)),
                          .written = [this, timebase](int64_t value) {
                              // This copy is what makes a raw write take effect, as Settings
                              // ignores ExposureTimeRaw when ExposureTimeAbs exists. Raw 51 with a
                              // time base of 2 sets 102 us.
                              if (Has("ExposureTimeAbs"))
                                  m_map.SetFloat("ExposureTimeAbs", double(value) * timebase);
                              SettingsChanged();
                          }});
        Remember("ExposureTimeRaw");
    }
    if (d.Has("GainSelector")) {
        m_map.AddEnumeration({.name = "GainSelector",
                              .category = kAnalog,
                              .visibility = Expert,
                              .text = Describe("Which gain GainRaw controls."),
                              .entries = EntriesOf(d.gainSelector)});
        Remember("GainSelector");
    }
    if (d.Has("GainRaw")) {
        m_map.AddInteger({.name = "GainRaw",
                          .category = kAnalog,
                          .text = Describe("Gain in raw sensor units."),
                          .value = d.gain.value,
                          .min = d.gain.min,
                          .max = d.gain.max,
                          .inc = d.gain.increment,
                          .written = [this](int64_t) { SettingsChanged(); }});
        Remember("GainRaw");
    }
}

void CameraFeatures::AddTrigger() {
    const CameraDescription& d = m_description;
    if (d.Has("TriggerMode")) {
        m_map.AddEnumeration({.name = "TriggerMode",
                              .category = kAcquisition,
                              .text = Describe("On: one frame per trigger on TriggerSource."),
                              .entries = {{"Off", 0}, {"On", 1}},
                              .value = "Off",
                              .written = [this](int64_t) { SettingsChanged(); }});
        Remember("TriggerMode");
    }
    if (d.Has("TriggerSource")) {
        m_map.AddEnumeration({.name = "TriggerSource",
                              .category = kAcquisition,
                              .text = Describe("Where the triggers come from."),
                              .entries = EntriesOf(d.triggerSources),
                              .written = [this](int64_t) { SettingsChanged(); }});
        Remember("TriggerSource");
    }
    if (d.Has("TriggerSoftware")) {
        // Sends the trigger under a fixed source name whatever TriggerSource says; it is left to
        // the engine to count it as ignored when another source is configured.
        m_map.AddCommand({.name = "TriggerSoftware",
                          .category = kAcquisition,
                          .text = Describe("A trigger when TriggerSource is Software."),
                          .execute = [this] { m_engine.Trigger("Software"); }});
        Remember("TriggerSoftware");
    }
}

void CameraFeatures::AddChunks() {
    if (!HasChunks())
        return;
    m_map.AddCategory({.name = kChunkData, .visibility = Guru});
    m_map.AddBoolean({.name = "ChunkModeActive",
                      .category = kChunkData,
                      .visibility = Guru,
                      .text = Describe("Appends the frame counter and timestamp chunks to each payload."),
                      .value = m_description.chunkModeActive,
                      .written = [this](bool) { SettingsChanged(); }});
    m_map.AddInteger({.name = "ChunkFrameCounter",
                      .category = kChunkData,
                      .visibility = Guru,
                      .accessMode = NA,
                      .text = Describe("Frame counter of the attached payload.")});
    m_map.AddInteger({.name = "ChunkTimestamp",
                      .category = kChunkData,
                      .visibility = Guru,
                      .accessMode = NA,
                      .text = Describe("Device timestamp of the attached payload, in nanoseconds."),
                      .unit = "ns"});
    Remember("ChunkModeActive");
    Remember("ChunkFrameCounter");
    Remember("ChunkTimestamp");
}

// Collects a full set of settings from the nodes on top of InitialSettings, so an omitted feature
// keeps the value derived from the description. Width, Height and PixelFormat are read without a
// test because the parser does not let them be omitted.
CameraSettings CameraFeatures::Settings() const {
    CameraSettings s = InitialSettings(m_description);
    s.layout.pixelType = *PixelTypeFromName(m_map.GetEnumeration("PixelFormat").c_str());
    s.layout.width = uint32_t(m_map.GetInteger("Width"));
    s.layout.height = uint32_t(m_map.GetInteger("Height"));
    if (HasChunks())
        s.chunkMode = m_map.GetBoolean("ChunkModeActive");
    if (Has("ExposureTimeAbs"))
        s.controls.exposureUs = m_map.GetFloat("ExposureTimeAbs");
    else if (Has("ExposureTimeRaw"))
        s.controls.exposureUs = double(m_map.GetInteger("ExposureTimeRaw")) * m_description.exposureRawTimebaseUs;
    // Has to follow the exposure lines, whose result it uses. Without GainRaw the described gain
    // is passed, which makes the gain part of the factor exactly 1.
    s.layout.brightness = BrightnessOf(m_description, s.controls.exposureUs,
                                       Has("GainRaw") ? m_map.GetInteger("GainRaw") : m_description.gain.value);
    if (Has("AcquisitionFrameRateEnable"))
        s.controls.limitEnabled = m_map.GetBoolean("AcquisitionFrameRateEnable");
    if (Has("AcquisitionFrameRateAbs"))
        s.controls.limitFps = m_map.GetFloat("AcquisitionFrameRateAbs");
    else if (Has("AcquisitionFrameRate"))
        s.controls.limitFps = m_map.GetFloat("AcquisitionFrameRate");
    if (Has("TriggerMode"))
        s.triggerMode = m_map.GetEnumeration("TriggerMode") == "On";
    if (Has("TriggerSource"))
        s.triggerSource = m_map.GetEnumeration("TriggerSource").c_str();
    if (Has("AcquisitionMode"))
        s.singleFrame = m_map.GetEnumeration("AcquisitionMode") == "SingleFrame";
    return s;
}

int64_t CameraFeatures::PayloadSize() const {
    // A payloadSize in the description replaces the computed size altogether, so the node then no
    // longer follows Width, Height or the chunk mode.
    if (m_description.payloadSize)
        return *m_description.payloadSize;
    const CameraSettings s = Settings();
    // Padding pixels count as part of the line: width 1280 with 4 of padding is measured as 1284
    // pixels. The cast makes the sum 64 bits wide, so it cannot wrap. The chunk bytes are added
    // once per frame and not per line.
    const size_t line = LineBytes(s.layout.pixelType, uint64_t(s.layout.width) + s.layout.linePadding);
    return int64_t(line * s.layout.height + (s.chunkMode ? kChunkDataBytes : 0));
}

// Sends the complete settings instead of the changed field, so derived values such as the
// brightness and paired features arrive at the engine together.
void CameraFeatures::SettingsChanged() {
    m_engine.Configure(Settings());
}

void CameraFeatures::SetAcquiring(bool acquiring) {
    // ChunkModeActive may not exist, hence the test. On a start, read-only access is set before
    // the engine runs, so that the payload layout is already fixed when the first frame is made.
    for (const char* name : kLayoutFeatures)
        if (Has(name))
            m_map.SetAccessMode(name, acquiring ? RO : RW);
    if (acquiring)
        m_engine.Start();
    else
        m_engine.Stop();
}

// Takes the same path as the AcquisitionStop command but without its node, so it also serves a
// camera that omits the command.
void CameraFeatures::StopAcquisition() {
    SetAcquiring(false);
}

void CameraFeatures::ShowChunks(const std::optional<ChunkValues>& values) {
    if (!HasChunks())
        return;
    // Values go in before the access changes, so nodes coming back from NA do not briefly show the
    // numbers of an earlier payload. An empty optional leaves the old numbers in place and only
    // makes them unavailable.
    if (values) {
        m_map.SetInteger("ChunkFrameCounter", int64_t(values->frameCounter));
        m_map.SetInteger("ChunkTimestamp", int64_t(values->timestamp));
    }
    m_map.SetAccessMode("ChunkFrameCounter", values ? RO : NA);
    m_map.SetAccessMode("ChunkTimestamp", values ? RO : NA);
}

// Puts a fault on any access to each name in m_features, so that using a feature after the removal
// raises an error. The flag lets ClearFaults put these faults back.
void CameraFeatures::MarkRemoved() {
    m_removed = true;
    for (const std::string& feature : m_features)
        m_map.InjectFault(feature.c_str(), genapiimpl::FaultAccess::Any, "The device has been removed",
                          genapiimpl::FaultKind::Runtime);
}

// Nothing is recorded here, so ClearFaults drops such a fault for good; only the removal faults
// come back.
void CameraFeatures::InjectFault(const std::string& feature, genapiimpl::FaultAccess access,
                                 const std::string& description, genapiimpl::FaultKind kind, int count) {
    m_map.InjectFault(feature.c_str(), access, description.c_str(), kind, count);
}

void CameraFeatures::ClearFaults() {
    // The order matters: clearing the map also drops the removal faults, and without the second
    // step a removed camera would seem to be back.
    m_map.ClearFaults();
    if (m_removed)
        MarkRemoved();
}

}  // namespace veltoimpl
