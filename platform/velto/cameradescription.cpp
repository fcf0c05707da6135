#include "platform/velto/cameradescription.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& problem) {
    GENICAM_THROW(InvalidArgumentException, "camera description: %s: %s", where.c_str(), problem.c_str());
}

// One JSON object being read, with the place it came from for error messages.
class ObjectReader {
public:
    ObjectReader(const json& object, std::string where) : m_object(object), m_where(std::move(where)) {
        if (!m_object.is_object())
            fail(m_where, "must be an object");
    }

    // Every key must have been taken, so that a misspelt key is an error.
    void done() const {
        for (const auto& item : m_object.items())
            if (std::find(m_taken.begin(), m_taken.end(), item.key()) == m_taken.end())
                fail(m_where, "unknown key \"" + item.key() + "\"");
    }

    const json* find(const char* key) {
        m_taken.emplace_back(key);
        const auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    const json& require(const char* key) {
        const json* value = find(key);
        if (!value)
            fail(m_where, std::string("\"") + key + "\" is missing");
        return *value;
    }

    std::string where(const char* key) const { return m_where + "." + key; }

    template <class T>
    void read(const char* key, T& target) {
        if (const json* value = find(key))
            target = convert<T>(*value, where(key));
    }

    template <class T>
    void read(const char* key, std::optional<T>& target) {
        if (const json* value = find(key))
            target = convert<T>(*value, where(key));
    }

    template <class T>
    static T convert(const json& value, const std::string& where) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!value.is_boolean())
                fail(where, "must be true or false");
        } else if constexpr (std::is_integral_v<T>) {
            if (!value.is_number_integer())
                fail(where, "must be an integer");
            if constexpr (std::is_unsigned_v<T>)
                if (value.get<int64_t>() < 0)
                    fail(where, "must not be negative");
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!value.is_number())
                fail(where, "must be a number");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!value.is_string())
                fail(where, "must be a string");
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            if (!value.is_array() ||
                !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); }))
                fail(where, "must be a list of strings");
        }
        return value.get<T>();
    }

private:
    const json& m_object;
    std::string m_where;
    std::vector<std::string> m_taken;
};

GenApi::FaultKind faultKindFromName(const std::string& name, const std::string& where) {
    using GenApi::FaultKind;
    static const std::pair<const char*, FaultKind> kinds[] = {
        {"Generic", FaultKind::Generic},
        {"Runtime", FaultKind::Runtime},
        {"LogicalError", FaultKind::LogicalError},
        {"OutOfRange", FaultKind::OutOfRange},
        {"Access", FaultKind::Access},
        {"InvalidArgument", FaultKind::InvalidArgument},
        {"Timeout", FaultKind::Timeout},
        {"BadAlloc", FaultKind::BadAlloc},
    };
    for (const auto& [kindName, kind] : kinds)
        if (name == kindName)
            return kind;
    fail(where, "unknown exception kind \"" + name + "\"");
}

GenApi::FaultAccess faultAccessFromName(const std::string& name, const std::string& where) {
    if (name == "read")
        return GenApi::FaultAccess::Read;
    if (name == "write")
        return GenApi::FaultAccess::Write;
    if (name == "any")
        return GenApi::FaultAccess::Any;
    fail(where, "must be \"read\", \"write\" or \"any\"");
}

void requireRange(bool ok, const std::string& where, const char* problem) {
    if (!ok)
        fail(where, problem);
}

void readSensor(ObjectReader& camera, CameraDescription& out) {
    ObjectReader sensor(camera.require("sensor"), camera.where("sensor"));
    sensor.read("width", out.sensorWidth);
    sensor.read("height", out.sensorHeight);
    sensor.read("widthIncrement", out.widthIncrement);
    sensor.read("heightIncrement", out.heightIncrement);
    sensor.read("minWidth", out.minWidth);
    sensor.read("minHeight", out.minHeight);
    sensor.done();
    const std::string where = camera.where("sensor");
    requireRange(out.sensorWidth >= 1 && out.sensorHeight >= 1, where, "width and height must be at least 1");
    requireRange(out.widthIncrement >= 1 && out.heightIncrement >= 1, where, "increments must be at least 1");
    requireRange(
        out.minWidth >= 1 && out.minWidth <= out.sensorWidth && out.minHeight >= 1 && out.minHeight <= out.sensorHeight,
        where, "the minimum size must lie between 1 and the sensor size");
    // The largest size on the increment grid that starts at the minimum.
    out.sensorWidth = out.minWidth + (out.sensorWidth - out.minWidth) / out.widthIncrement * out.widthIncrement;
    out.sensorHeight = out.minHeight + (out.sensorHeight - out.minHeight) / out.heightIncrement * out.heightIncrement;
}

void readFormats(ObjectReader& camera, CameraDescription& out) {
    out.pixelFormats =
        ObjectReader::convert<std::vector<std::string>>(camera.require("pixelFormats"), camera.where("pixelFormats"));
    if (out.pixelFormats.empty())
        fail(camera.where("pixelFormats"), "must name at least one pixel format");
    for (const std::string& name : out.pixelFormats) {
        if (!pixelTypeFromName(name))
            fail(camera.where("pixelFormats"), "unknown pixel format \"" + name + "\"");
        if (std::count(out.pixelFormats.begin(), out.pixelFormats.end(), name) > 1)
            fail(camera.where("pixelFormats"), "\"" + name + "\" is listed twice");
    }
    out.pixelFormat = out.pixelFormats.front();
    camera.read("pixelFormat", out.pixelFormat);
    if (std::find(out.pixelFormats.begin(), out.pixelFormats.end(), out.pixelFormat) == out.pixelFormats.end())
        fail(camera.where("pixelFormat"), "\"" + out.pixelFormat + "\" is not among pixelFormats");

    out.width = out.sensorWidth;
    out.height = out.sensorHeight;
    camera.read("width", out.width);
    camera.read("height", out.height);
    const auto onGrid = [](int64_t value, int64_t min, int64_t max, int64_t inc) {
        return value >= min && value <= max && (value - min) % inc == 0;
    };
    requireRange(onGrid(out.width, out.minWidth, out.sensorWidth, out.widthIncrement), camera.where("width"),
                 "must lie on the sensor's width grid");
    requireRange(onGrid(out.height, out.minHeight, out.sensorHeight, out.heightIncrement), camera.where("height"),
                 "must lie on the sensor's height grid");
    camera.read("linePadding", out.linePadding);
    camera.read("payloadSize", out.payloadSize);
    requireRange(!out.payloadSize || *out.payloadSize >= 0, camera.where("payloadSize"), "must not be negative");
}

void readTiming(ObjectReader& camera, CameraDescription& out) {
    const json* value = camera.find("timing");
    if (!value)
        return;
    ObjectReader timing(*value, camera.where("timing"));
    timing.read("lineTimeNs", out.timing.lineTimeNs);
    timing.read("frameOverheadNs", out.timing.frameOverheadNs);
    timing.read("linkBytesPerSecond", out.timing.linkBytesPerSecond);
    timing.read("exposureOverlap", out.timing.exposureOverlap);
    timing.read("asFastAsPossible", out.timing.asFastAsPossible);
    timing.done();
    requireRange(out.timing.lineTimeNs >= 1 && out.timing.frameOverheadNs >= 0 && out.timing.linkBytesPerSecond >= 1,
                 camera.where("timing"), "line time and link rate must be positive, the overhead not negative");
}

void readFloatRange(ObjectReader& camera, const char* key, FloatRange& range, const char* extraKey, double* extra,
                    bool* enable) {
    const json* value = camera.find(key);
    if (!value)
        return;
    ObjectReader reader(*value, camera.where(key));
    reader.read("min", range.min);
    reader.read("max", range.max);
    reader.read("value", range.value);
    if (extra)
        reader.read(extraKey, *extra);
    if (enable)
        reader.read("enable", *enable);
    reader.done();
    requireRange(range.min > 0 && range.min <= range.value && range.value <= range.max, camera.where(key),
                 "needs 0 < min <= value <= max");
    if (extra)
        requireRange(*extra > 0, reader.where(extraKey), "must be positive");
}

void readControls(ObjectReader& camera, CameraDescription& out) {
    readFloatRange(camera, "exposure", out.exposureUs, "rawTimebaseUs", &out.exposureRawTimebaseUs, nullptr);
    readFloatRange(camera, "frameRate", out.frameRate, nullptr, nullptr, &out.frameRateEnable);
    if (const json* value = camera.find("gain")) {
        ObjectReader gain(*value, camera.where("gain"));
        gain.read("min", out.gain.min);
        gain.read("max", out.gain.max);
        gain.read("increment", out.gain.increment);
        gain.read("value", out.gain.value);
        gain.done();
        const IntegerRange& g = out.gain;
        requireRange(g.increment >= 1 && g.min <= g.value && g.value <= g.max && (g.value - g.min) % g.increment == 0,
                     camera.where("gain"), "needs min <= value <= max on the increment");
    }
    camera.read("gainSelector", out.gainSelector);
    camera.read("triggerSources", out.triggerSources);
    requireRange(!out.gainSelector.empty(), camera.where("gainSelector"), "must not be empty");
    requireRange(!out.triggerSources.empty(), camera.where("triggerSources"), "must not be empty");
    camera.read("chunkModeActive", out.chunkModeActive);

    std::vector<std::string> omitted;
    camera.read("omit", omitted);
    for (const std::string& name : omitted) {
        const auto& optional = optionalFeatures();
        if (std::find(optional.begin(), optional.end(), name) == optional.end())
            fail(camera.where("omit"), "\"" + name + "\" is no optional feature");
        out.omitted.insert(name);
    }
}

void readFaults(ObjectReader& camera, CameraDescription& out) {
    camera.read("heldByOtherApplication", out.heldByOtherApplication);
    camera.read("registrationMemoryLimit", out.registrationMemoryLimit);
    camera.read("unplugAfterFrames", out.unplugAfterFrames);
    camera.read("replugAfterMs", out.replugAfterMs);
    requireRange(!out.replugAfterMs || out.unplugAfterFrames, camera.where("replugAfterMs"), "needs unplugAfterFrames");

    if (const json* faults = camera.find("faults")) {
        if (!faults->is_array())
            fail(camera.where("faults"), "must be a list");
        for (const json& item : *faults) {
            ObjectReader fault(item, camera.where("faults[]"));
            DescribedFault parsed;
            parsed.target = ObjectReader::convert<std::string>(fault.require("target"), fault.where("target"));
            fault.read("description", parsed.description);
            std::string kind = "Generic", access = "any";
            fault.read("kind", kind);
            fault.read("access", access);
            parsed.kind = faultKindFromName(kind, fault.where("kind"));
            parsed.access = faultAccessFromName(access, fault.where("access"));
            fault.read("count", parsed.count);
            fault.done();
            out.faults.push_back(parsed);
        }
    }
    if (const json* results = camera.find("grabResults")) {
        if (!results->is_array())
            fail(camera.where("grabResults"), "must be a list");
        for (const json& item : *results) {
            ObjectReader result(item, camera.where("grabResults[]"));
            DescribedGrabResultFault parsed;
            parsed.errorDescription = "Frame lost on the link";
            result.read("result", parsed.result);
            result.read("count", parsed.count);
            int status = parsed.status;
            result.read("status", status);
            parsed.status = Velto::EGrabStatus(status);
            result.read("nullBuffer", parsed.nullBuffer);
            result.read("errorDescription", parsed.errorDescription);
            result.done();
            requireRange(parsed.result >= 1 && parsed.count >= 1, camera.where("grabResults[]"),
                         "result and count must be at least 1");
            out.grabResultFaults.push_back(parsed);
        }
    }
}

CameraDescription readCamera(const json& value, const TransportLayerDescription& layer, const std::string& where) {
    ObjectReader camera(value, where);
    CameraDescription out;
    out.model = ObjectReader::convert<std::string>(camera.require("model"), camera.where("model"));
    out.serial = ObjectReader::convert<std::string>(camera.require("serial"), camera.where("serial"));
    requireRange(!out.model.empty() && !out.serial.empty(), where, "model and serial must not be empty");
    camera.read("vendor", out.vendor);
    out.deviceClass = layer.deviceClass;
    camera.read("deviceClass", out.deviceClass);
    readSensor(camera, out);
    readFormats(camera, out);
    readTiming(camera, out);
    readControls(camera, out);
    readFaults(camera, out);
    camera.done();
    return out;
}

json parseJson(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        fail("JSON", e.what());
    }
}

}  // namespace

const std::vector<std::string>& optionalFeatures() {
    static const std::vector<std::string> features = {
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
    return features;
}

CameraDescription parseCameraDescription(const std::string& text, const TransportLayerDescription& layer) {
    return readCamera(parseJson(text), layer, "camera");
}

EmulationDescription parseEmulationDescription(const std::string& text) {
    const json document = parseJson(text);
    ObjectReader root(document, "description");
    EmulationDescription out;
    const json& layers = root.require("transportLayers");
    if (!layers.is_array())
        fail("transportLayers", "must be a list");
    std::vector<std::string> fullNames;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string where = "transportLayers[" + std::to_string(i) + "]";
        ObjectReader layer(layers[i], where);
        TransportLayerDescription parsed;
        parsed.name = ObjectReader::convert<std::string>(layer.require("name"), layer.where("name"));
        requireRange(!parsed.name.empty(), layer.where("name"), "must not be empty");
        for (const TransportLayerDescription& earlier : out.transportLayers)
            requireRange(earlier.name != parsed.name, layer.where("name"), "is used twice");
        parsed.deviceClass = "Quorin" + parsed.name;
        layer.read("deviceClass", parsed.deviceClass);
        if (const json* cameras = layer.find("cameras")) {
            if (!cameras->is_array())
                fail(layer.where("cameras"), "must be a list");
            for (size_t c = 0; c < cameras->size(); ++c) {
                CameraDescription camera =
                    readCamera((*cameras)[c], parsed, where + ".cameras[" + std::to_string(c) + "]");
                if (std::find(fullNames.begin(), fullNames.end(), camera.fullName()) != fullNames.end())
                    fail(where, "two cameras are called " + camera.fullName());
                fullNames.push_back(camera.fullName());
                parsed.cameras.push_back(std::move(camera));
            }
        }
        layer.done();
        out.transportLayers.push_back(std::move(parsed));
    }
    root.done();
    return out;
}

EmulationDescription readEmulationDescriptionFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail(path, "cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return parseEmulationDescription(text.str());
}

const std::string& defaultDescriptionText() {
    static const std::string text = R"({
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
    return text;
}

}  // namespace veltoimpl
