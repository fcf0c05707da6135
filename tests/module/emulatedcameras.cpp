/*
 * Turns camera structs into the JSON description that the SDK's emulation loads, all under one
 * transport layer. Values are written in as they are, without escaping, so names must hold no
 * quotes or backslashes, and extraJson must be valid JSON members without a leading comma.
 */
#include "tests/module/emulatedcameras.h"

#include <sstream>

#include "platform/velto/veltotest.h"

namespace {

std::string CameraJson(const EmulatedCamera& camera) {
    std::ostringstream json;
    json << R"({"model": ")" << camera.model << R"(", "serial": ")" << camera.serial << R"(", "sensor": {"width": )"
         << camera.width << R"(, "height": )" << camera.height << R"(, "widthIncrement": )" << camera.widthIncrement
         << R"(, "heightIncrement": 2, "minWidth": 16, "minHeight": 16},)"
         << R"( "pixelFormats": [)";
    // Empty before the first item only, so two formats give one comma and an empty list gives [].
    const char* separator = "";
    for (const std::string& format : camera.pixelFormats) {
        json << separator << '"' << format << '"';
        separator = ", ";
    }
    json << "]";
    if (camera.frameRate > 0) {
        json << R"(, "frameRate": {"min": 1, "max": 100000, "value": )" << camera.frameRate << R"(, "enable": true})";
    } else {
        json << R"(, "timing": {"lineTimeNs": 1, "linkBytesPerSecond": 1000000000000, "asFastAsPossible": true})";
    }
    if (!camera.extraJson.empty())
        json << ", " << camera.extraJson;
    json << "}";
    return json.str();
}

}  // namespace

void LoadCameras(std::initializer_list<EmulatedCamera> cameras) {
    std::ostringstream json;
    json << R"({"transportLayers": [{"name": "GigE", "deviceClass": "QuorinGigE", "cameras": [)";
    const char* separator = "";
    for (const EmulatedCamera& camera : cameras) {
        json << separator << CameraJson(camera);
        separator = ", ";
    }
    json << "]}]}";
    // Faults are cleared before loading, so one injected earlier does not carry over to the new
    // cameras.
    veltotest::ClearFaults();
    veltotest::LoadDescription(json.str());
}

void ResetCameras() {
    veltotest::ClearFaults();
    veltotest::ResetEmulation();
}
