/*
 * Turns the JSON text of an emulation into checked C++ descriptions: transport layers and the
 * cameras on them. ParseJson makes the document, an ObjectReader wraps each object in it, and
 * ReadCamera passes one reader through ReadSensor, ReadFormats, ReadTiming, ReadControls and
 * ReadFaults in that order. Each reader notes the keys asked for, and Done, called after the last
 * read, rejects the others. Absent optional keys leave the defaults of CameraDescription in place,
 * and range checks run on the merged result. The first problem ends the parse with an
 * InvalidArgumentException naming the place, so callers get a complete description or none.
 */
#include "platform/velto/cameradescription.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

namespace {

using nlohmann::json;

// Both texts go in as arguments of a fixed format, so a percent sign in a key or a file path is
// printed and not interpreted. Being noreturn lets functions that end in Fail, such as
// FaultKindFromName, go without a final return.
[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    GENICAM_THROW(InvalidArgumentException, "camera description: %s: %s", where.c_str(), problem.c_str());
}

// One JSON object being read, with the place it came from for error messages.
class ObjectReader {
public:
    // The reader keeps a reference to the object and not a copy, so the JSON document must outlive
    // it. A value of another type, such as a list where an object belongs, is refused before the
    // first lookup.
    ObjectReader(const json& object, std::string where) : m_object(object), m_where(std::move(where)) {
        if (!m_object.is_object())
            Fail(m_where, "must be an object");
    }

    // Every key must have been taken, so that a misspelt key is an error.
    void Done() const {
        // Compares the keys present with m_taken, so it must run after every Find, Read and
        // Require on this reader; called earlier it would refuse keys that are read later.
        for (const auto& item : m_object.items())
            if (std::find(m_taken.begin(), m_taken.end(), item.key()) == m_taken.end())
                Fail(m_where, "unknown key \"" + item.key() + "\"");
    }

    // Records the key before looking it up, so an optional key counts as known whether or not it
    // is present. A key set to null is present: it yields a pointer, and the type check that
    // follows refuses it.
    const json* Find(const char* key) {
        m_taken.emplace_back(key);
        const auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    const json& Require(const char* key) {
        const json* value = Find(key);
        if (!value)
            Fail(m_where, std::string("\"") + key + "\" is missing");
        return *value;
    }

    std::string Where(const char* key) const { return m_where + "." + key; }

    // A missing key leaves target as it was, which is how the defaults of the description structs
    // survive.
    template <class T>
    void Read(const char* key, T& target) {
        if (const json* value = Find(key))
            target = Convert<T>(*value, Where(key));
    }

    template <class T>
    void Read(const char* key, std::optional<T>& target) {
        if (const json* value = Find(key))
            target = Convert<T>(*value, Where(key));
    }

    template <class T>
    static T Convert(const json& value, const std::string& where) {
        // The bool case has to come before the integral one because bool is an integral type too.
        // Integers are strict, so 15000.0 is refused for lineTimeNs, while a floating-point target
        // also takes a plain 1000.
        if constexpr (std::is_same_v<T, bool>) {
            if (!value.is_boolean())
                Fail(where, "must be true or false");
        } else if constexpr (std::is_integral_v<T>) {
            if (!value.is_number_integer())
                Fail(where, "must be an integer");
            // Converting -1 straight to an unsigned type would wrap to a huge positive number, so
            // the sign is looked at through int64_t first.
            if constexpr (std::is_unsigned_v<T>)
                if (value.get<int64_t>() < 0)
                    Fail(where, "must not be negative");
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!value.is_number())
                Fail(where, "must be a number");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!value.is_string())
                Fail(where, "must be a string");
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            if (!value.is_array() ||
                !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); }))
                Fail(where, "must be a list of strings");
        }
        return value.get<T>();
    }

private:
    const json& m_object;
    std::string m_where;
    std::vector<std::string> m_taken;
};

genapiimpl::FaultKind FaultKindFromName(const std::string& name, const std::string& where) {
    using genapiimpl::FaultKind;
    static const std::pair<const char*, FaultKind> kFaultKinds[] = {
        {"Generic", FaultKind::Generic},
        {"Runtime", FaultKind::Runtime},
        {"LogicalError", FaultKind::LogicalError},
        {"OutOfRange", FaultKind::OutOfRange},
        {"Access", FaultKind::Access},
        {"InvalidArgument", FaultKind::InvalidArgument},
        {"Timeout", FaultKind::Timeout},
        {"BadAlloc", FaultKind::BadAlloc},
    };
    for (const auto& [kindName, kind] : kFaultKinds)
        if (name == kindName)
            return kind;
    Fail(where, "unknown exception kind \"" + name + "\"");
}

genapiimpl::FaultAccess FaultAccessFromName(const std::string& name, const std::string& where) {
    if (name == "read")
        return genapiimpl::FaultAccess::Read;
    if (name == "write")
        return genapiimpl::FaultAccess::Write;
    if (name == "any")
        return genapiimpl::FaultAccess::Any;
    Fail(where, "must be \"read\", \"write\" or \"any\"");
}

void RequireRange(bool ok, const std::string& where, const char* problem) {
    if (!ok)
        Fail(where, problem);
}

// The checks are ordered so that the rounding at the end neither divides by zero nor works on a
// negative difference.
void ReadSensor(ObjectReader& camera, CameraDescription& out) {
    ObjectReader sensor(camera.Require("sensor"), camera.Where("sensor"));
    sensor.Read("width", out.sensorWidth);
    sensor.Read("height", out.sensorHeight);
    sensor.Read("widthIncrement", out.widthIncrement);
    sensor.Read("heightIncrement", out.heightIncrement);
    sensor.Read("minWidth", out.minWidth);
    sensor.Read("minHeight", out.minHeight);
    sensor.Done();
    const std::string where = camera.Where("sensor");
    RequireRange(out.sensorWidth >= 1 && out.sensorHeight >= 1, where, "width and height must be at least 1");
    RequireRange(out.widthIncrement >= 1 && out.heightIncrement >= 1, where, "increments must be at least 1");
    RequireRange(
        out.minWidth >= 1 && out.minWidth <= out.sensorWidth && out.minHeight >= 1 && out.minHeight <= out.sensorHeight,
        where, "the minimum size must lie between 1 and the sensor size");
    // The largest size on the increment grid that starts at the minimum.
    out.sensorWidth = out.minWidth + (out.sensorWidth - out.minWidth) / out.widthIncrement * out.widthIncrement;
    // With height 1201, minimum 16 and increment 2 this gives 16 + 1185 / 2 * 2 = 16 + 1184 =
    // 1200; integer division drops the odd line. A size already on the grid is unchanged.
    out.sensorHeight = out.minHeight + (out.sensorHeight - out.minHeight) / out.heightIncrement * out.heightIncrement;
}

// Must run after ReadSensor, since the default image size is the sensor size already rounded to
// the grid; an unrounded default could fail the grid test below.
void ReadFormats(ObjectReader& camera, CameraDescription& out) {
    out.pixelFormats =
        ObjectReader::Convert<std::vector<std::string>>(camera.Require("pixelFormats"), camera.Where("pixelFormats"));
    if (out.pixelFormats.empty())
        Fail(camera.Where("pixelFormats"), "must name at least one pixel format");
    // Known names matter beyond this function: InitialSettings and CameraFeatures dereference the
    // result of PixelTypeFromName without a test. The count includes the name itself, so a result
    // above 1 means a duplicate.
    for (const std::string& name : out.pixelFormats) {
        if (!PixelTypeFromName(name))
            Fail(camera.Where("pixelFormats"), "unknown pixel format \"" + name + "\"");
        if (std::count(out.pixelFormats.begin(), out.pixelFormats.end(), name) > 1)
            Fail(camera.Where("pixelFormats"), "\"" + name + "\" is listed twice");
    }
    out.pixelFormat = out.pixelFormats.front();
    camera.Read("pixelFormat", out.pixelFormat);
    if (std::find(out.pixelFormats.begin(), out.pixelFormats.end(), out.pixelFormat) == out.pixelFormats.end())
        Fail(camera.Where("pixelFormat"), "\"" + out.pixelFormat + "\" is not among pixelFormats");

    out.width = out.sensorWidth;
    out.height = out.sensorHeight;
    camera.Read("width", out.width);
    camera.Read("height", out.height);
    // Steps count from the minimum and not from zero. With minimum 20 and increment 8, 28 passes,
    // but 32 fails because the distance of 12 leaves a remainder of 4.
    const auto onGrid = [](int64_t value, int64_t min, int64_t max, int64_t inc) {
        return value >= min && value <= max && (value - min) % inc == 0;
    };
    RequireRange(onGrid(out.width, out.minWidth, out.sensorWidth, out.widthIncrement), camera.Where("width"),
                 "must lie on the sensor's width grid");
    RequireRange(onGrid(out.height, out.minHeight, out.sensorHeight, out.heightIncrement), camera.Where("height"),
                 "must lie on the sensor's height grid");
    camera.Read("linePadding", out.linePadding);
    camera.Read("payloadSize", out.payloadSize);
    RequireRange(!out.payloadSize || *out.payloadSize >= 0, camera.Where("payloadSize"), "must not be negative");
}

void ReadTiming(ObjectReader& camera, CameraDescription& out) {
    const json* value = camera.Find("timing");
    if (!value)
        return;
    ObjectReader timing(*value, camera.Where("timing"));
    timing.Read("lineTimeNs", out.timing.lineTimeNs);
    timing.Read("frameOverheadNs", out.timing.frameOverheadNs);
    timing.Read("linkBytesPerSecond", out.timing.linkBytesPerSecond);
    timing.Read("exposureOverlap", out.timing.exposureOverlap);
    timing.Read("asFastAsPossible", out.timing.asFastAsPossible);
    timing.Done();
    RequireRange(out.timing.lineTimeNs >= 1 && out.timing.frameOverheadNs >= 0 && out.timing.linkBytesPerSecond >= 1,
                 camera.Where("timing"), "line time and link rate must be positive, the overhead not negative");
}

// Shared by exposure and frameRate, which differ in one additional key each. A null extra or
// enable means that key is never asked for, so Done refuses it: "enable" inside "exposure" is an
// unknown key.
void ReadFloatRange(ObjectReader& camera, const char* key, FloatRange& range, const char* extraKey, double* extra,
                    bool* enable) {
    const json* value = camera.Find(key);
    if (!value)
        return;
    ObjectReader reader(*value, camera.Where(key));
    reader.Read("min", range.min);
    reader.Read("max", range.max);
    reader.Read("value", range.value);
    if (extra)
        reader.Read(extraKey, *extra);
    if (enable)
        reader.Read("enable", *enable);
    reader.Done();
    // The test covers defaults as well as given values. An exposure object with only "max": 5000
    // fails, because the default value of 10000 then lies above the maximum.
    RequireRange(range.min > 0 && range.min <= range.value && range.value <= range.max, camera.Where(key),
                 "needs 0 < min <= value <= max");
    // CameraFeatures divides the exposure time by this number, so zero cannot be let through.
    if (extra)
        RequireRange(*extra > 0, reader.Where(extraKey), "must be positive");
}

void ReadControls(ObjectReader& camera, CameraDescription& out) {
    ReadFloatRange(camera, "exposure", out.exposureUs, "rawTimebaseUs", &out.exposureRawTimebaseUs, nullptr);
    ReadFloatRange(camera, "frameRate", out.frameRate, nullptr, nullptr, &out.frameRateEnable);
    if (const json* value = camera.Find("gain")) {
        ObjectReader gain(*value, camera.Where("gain"));
        gain.Read("min", out.gain.min);
        gain.Read("max", out.gain.max);
        gain.Read("increment", out.gain.increment);
        gain.Read("value", out.gain.value);
        gain.Done();
        // What counts is the distance from the minimum: with minimum 0 and increment 5 a value of
        // 12 is refused. Raising only "min" to 10 fails too, as the default value is 0.
        const IntegerRange& g = out.gain;
        RequireRange(g.increment >= 1 && g.min <= g.value && g.value <= g.max && (g.value - g.min) % g.increment == 0,
                     camera.Where("gain"), "needs min <= value <= max on the increment");
    }
    camera.Read("gainSelector", out.gainSelector);
    camera.Read("triggerSources", out.triggerSources);
    // An explicit empty list replaces the default one, so it has to be caught here:
    // InitialSettings takes triggerSources.front() without a test.
    RequireRange(!out.gainSelector.empty(), camera.Where("gainSelector"), "must not be empty");
    RequireRange(!out.triggerSources.empty(), camera.Where("triggerSources"), "must not be empty");
    camera.Read("chunkModeActive", out.chunkModeActive);

    // Names outside OptionalFeatures are errors, so Width, Height and PixelFormat cannot be
    // omitted. The set swallows a name that is listed twice.
    std::vector<std::string> omitted;
    camera.Read("omit", omitted);
    for (const std::string& name : omitted) {
        const auto& optional = OptionalFeatures();
        if (std::find(optional.begin(), optional.end(), name) == optional.end())
            Fail(camera.Where("omit"), "\"" + name + "\" is no optional feature");
        out.omitted.insert(name);
    }
}

void ReadFaults(ObjectReader& camera, CameraDescription& out) {
    camera.Read("heldByOtherApplication", out.heldByOtherApplication);
    camera.Read("registrationMemoryLimit", out.registrationMemoryLimit);
    camera.Read("unplugAfterFrames", out.unplugAfterFrames);
    camera.Read("replugAfterMs", out.replugAfterMs);
    RequireRange(!out.replugAfterMs || out.unplugAfterFrames, camera.Where("replugAfterMs"), "needs unplugAfterFrames");

    if (const json* faults = camera.Find("faults")) {
        if (!faults->is_array())
            Fail(camera.Where("faults"), "must be a list");
        for (const json& item : *faults) {
            ObjectReader fault(item, camera.Where("faults[]"));
            DescribedFault parsed;
            parsed.target = ObjectReader::Convert<std::string>(fault.Require("target"), fault.Where("target"));
            fault.Read("description", parsed.description);
            std::string kind = "Generic", access = "any";
            fault.Read("kind", kind);
            fault.Read("access", access);
            parsed.kind = FaultKindFromName(kind, fault.Where("kind"));
            parsed.access = FaultAccessFromName(access, fault.Where("access"));
            fault.Read("count", parsed.count);
            fault.Done();
            out.faults.push_back(parsed);
        }
    }
    if (const json* results = camera.Find("grabResults")) {
        if (!results->is_array())
            Fail(camera.Where("grabResults"), "must be a list");
        for (const json& item : *results) {
            ObjectReader result(item, camera.Where("grabResults[]"));
            DescribedGrabResultFault parsed;
            parsed.errorDescription = "Frame lost on the link";
            result.Read("result", parsed.result);
            result.Read("count", parsed.count);
            // Reading into an int makes Convert insist on an integer; an enumeration type would
            // reach get without a type check. Starting from parsed.status keeps the default when
            // the key is absent.
            int status = parsed.status;
            result.Read("status", status);
            parsed.status = Velto::EGrabStatus(status);
            result.Read("nullBuffer", parsed.nullBuffer);
            result.Read("errorDescription", parsed.errorDescription);
            result.Done();
            RequireRange(parsed.result >= 1 && parsed.count >= 1, camera.Where("grabResults[]"),
                         "result and count must be at least 1");
            out.grabResultFaults.push_back(parsed);
        }
    }
}

// One reader serves all the steps, so the camera's keys gather in the same m_taken list and Done
// can only judge them after the last step. ReadSensor has to precede ReadFormats.
CameraDescription ReadCamera(const json& value, const TransportLayerDescription& layer, const std::string& where) {
    ObjectReader camera(value, where);
    CameraDescription out;
    out.model = ObjectReader::Convert<std::string>(camera.Require("model"), camera.Where("model"));
    out.serial = ObjectReader::Convert<std::string>(camera.Require("serial"), camera.Where("serial"));
    RequireRange(!out.model.empty() && !out.serial.empty(), where, "model and serial must not be empty");
    camera.Read("vendor", out.vendor);
    // The layer's class is the default and the camera's own key overrides it, which is why
    // ParseEmulationDescription settles the layer's class before it reads the cameras.
    out.deviceClass = layer.deviceClass;
    camera.Read("deviceClass", out.deviceClass);
    ReadSensor(camera, out);
    ReadFormats(camera, out);
    ReadTiming(camera, out);
    ReadControls(camera, out);
    ReadFaults(camera, out);
    camera.Done();
    return out;
}

json ParseJson(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        Fail("JSON", e.what());
    }
}

}  // namespace

// These strings must match the ones CameraFeatures and InitialSettings pass to
// CameraDescription::Has; a name that differs would be accepted by omit without leaving the
// feature out.
const std::vector<std::string>& OptionalFeatures() {
    static const std::vector<std::string> kFeatures = {
        "PayloadSize",
        "AcquisitionMode",
        "AcquisitionStart",
        "AcquisitionStop",
        "AcquisitionFrameRateEnable",
        "AcquisitionFrameRateAbs",
        "AcquisitionFrameRate",
        "ResultingFrameRateAbs",
        "ExposureTimeAbs",
        "ExposureTimeRaw",
        "ExposureMode",
        "GainRaw",
        "GainSelector",
        "TriggerMode",
        "TriggerSource",
        "TriggerSoftware",
        "ChunkModeActive",
        "SensorWidth",
        "SensorHeight",
        "MigrationModeEnable",
    };
    return kFeatures;
}

CameraDescription ParseCameraDescription(const std::string& text, const TransportLayerDescription& layer) {
    return ReadCamera(ParseJson(text), layer, "camera");
}

EmulationDescription ParseEmulationDescription(const std::string& text) {
    const json document = ParseJson(text);
    ObjectReader root(document, "description");
    EmulationDescription out;
    const json& layers = root.Require("transportLayers");
    if (!layers.is_array())
        Fail("transportLayers", "must be a list");
    // Declared outside the loop, so full names must be unique across layers. The same model and
    // serial may appear twice if the device classes differ.
    std::vector<std::string> fullNames;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string where = "transportLayers[" + std::to_string(i) + "]";
        ObjectReader layer(layers[i], where);
        TransportLayerDescription parsed;
        parsed.name = ObjectReader::Convert<std::string>(layer.Require("name"), layer.Where("name"));
        RequireRange(!parsed.name.empty(), layer.Where("name"), "must not be empty");
        for (const TransportLayerDescription& earlier : out.transportLayers)
            RequireRange(earlier.name != parsed.name, layer.Where("name"), "is used twice");
        // The default is a fixed prefix plus the layer name as written; a class with other
        // capitals, as for the USB layer in DefaultDescriptionText, needs the key.
        parsed.deviceClass = "Quorin" + parsed.name;
        layer.Read("deviceClass", parsed.deviceClass);
        if (const json* cameras = layer.Find("cameras")) {
            if (!cameras->is_array())
                Fail(layer.Where("cameras"), "must be a list");
            for (size_t c = 0; c < cameras->size(); ++c) {
                CameraDescription camera =
                    ReadCamera((*cameras)[c], parsed, where + ".cameras[" + std::to_string(c) + "]");
                if (std::find(fullNames.begin(), fullNames.end(), camera.FullName()) != fullNames.end())
                    Fail(where, "two cameras are called " + camera.FullName());
                // The name has to be taken before the move on the next line, which may leave the
                // camera's strings empty.
                fullNames.push_back(camera.FullName());
                parsed.cameras.push_back(std::move(camera));
            }
        }
        layer.Done();
        out.transportLayers.push_back(std::move(parsed));
    }
    root.Done();
    return out;
}

EmulationDescription ReadEmulationDescriptionFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail(path, "cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseEmulationDescription(text.str());
}

// The widths fit their grids, so ReadSensor keeps them: (1920 - 16) / 8 = 238 and (1280 - 16) / 8
// = 158 without remainder. Keys left out, such as exposure and gain, take the defaults of
// CameraDescription.
const std::string& DefaultDescriptionText() {
    static const std::string kText = R"({
  "transportLayers": [
    {
      "name": "GigE",
      "deviceClass": "QuorinGigE",
      "cameras": [
        {
          "model": "QC-1920C",
          "serial": "40000001",
          "sensor": {"width": 1920, "height": 1200, "widthIncrement": 8, "heightIncrement": 2,
                     "minWidth": 16, "minHeight": 16},
          "pixelFormats": ["BayerRG8", "BGR8Packed", "YUV422Packed", "Mono8"],
          "timing": {"lineTimeNs": 15000, "linkBytesPerSecond": 125000000}
        }
      ]
    },
    {
      "name": "USB",
      "deviceClass": "QuorinUsb",
      "cameras": [
        {
          "model": "QM-1280U",
          "serial": "50000001",
          "sensor": {"width": 1280, "height": 1024, "widthIncrement": 8, "heightIncrement": 2,
                     "minWidth": 16, "minHeight": 16},
          "pixelFormats": ["Mono8"],
          "timing": {"lineTimeNs": 8000, "linkBytesPerSecond": 400000000}
        }
      ]
    }
  ]
}
)";
    return kText;
}

}  // namespace veltoimpl
