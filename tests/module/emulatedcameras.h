#pragma once
// Emulated cameras for the module's tests: the SDK's two default cameras, and descriptions of
// small cameras built for a test.

#include <initializer_list>
#include <string>
#include <vector>

// The default colour camera (BayerRG8, BGR8Packed, YUV422Packed, Mono8 up to 1920 x 1200) and the
// default Mono8 camera, by full name.
inline const std::string kDefaultColourCamera = "QuorinGigE#QC-1920C#40000001";
inline const std::string kDefaultMonoCamera = "QuorinUsb#QM-1280U#50000001";

struct EmulatedCamera {
    EmulatedCamera(std::string model, std::vector<std::string> pixelFormats)
        : model(std::move(model)), pixelFormats(std::move(pixelFormats)) {}

    std::string model;
    std::vector<std::string> pixelFormats;  // the first is the current one
    std::string serial = "1";
    int width = 64;
    int height = 48;
    int widthIncrement = 2;  // the sensor's width grid, starting at 16
    // The frame-rate limit the camera starts with (0: none, and the sensor as fast as possible).
    // Its default exposure allows 100 frames per second.
    double frameRate = 100;
    std::string extraJson;  // further members of the camera's description, e.g. "\"linePadding\": 2"

    std::string FullName() const { return "QuorinGigE#" + model + "#" + serial; }
};

// Replaces the emulated world with one transport layer holding `cameras`.
void LoadCameras(std::initializer_list<EmulatedCamera> cameras);
// Back to the SDK's two default cameras, with no fault injected.
void ResetCameras();
