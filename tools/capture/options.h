#pragma once
// The command line of quorin-capture.exe.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/errortext.h"

// A command line that cannot be understood: the program prints it with the usage hint and ends
// with exit status 2.
class UsageError : public CaptureError {
public:
    using CaptureError::CaptureError;
};

enum class Command { Capture, ListDevices, ListFormats, ListControls, Help, Version };
enum class OutputKind { Avi, Png, Null };

struct FrameSize {
    LONG width = 0;
    LONG height = 0;
};

struct CaptureOptions {
    Command command = Command::Capture;
    std::wstring device;  // position or friendly name; empty: the first device
    std::wstring camera;  // position, identifier or friendly name; empty: the device's own choice
    std::optional<GUID> subtype;
    std::optional<FrameSize> size;
    std::optional<double> frameRate;
    OutputKind output = OutputKind::Avi;
    std::wstring outputPath = L"capture.avi";
    // Without either limit the capture runs until Ctrl+C.
    std::optional<uint64_t> frameLimit;
    std::optional<double> secondsLimit;
    // Set before the capture: IAMCameraControl's exposure (log2 seconds), IAMVideoProcAmp's gain.
    std::optional<LONG> exposure;
    std::optional<LONG> gain;
    // --trigger software --trigger-every MS: one software trigger per interval.
    std::optional<double> triggerIntervalMs;
    std::wstring saveStatePath;  // empty: not saved
    std::wstring loadStatePath;  // empty: the device comes from --device
    // Show the device's property pages before capturing.
    bool setup = false;
};

// Throws UsageError for unknown options, missing or malformed values, outputs that are neither
// .avi nor .png, and options that do not go together.
CaptureOptions ParseOptions(const std::vector<std::wstring>& arguments);

extern const wchar_t kUsageText[];

// A position in a list as users give it ("0", "12"), or nothing when the text is not one.
std::optional<size_t> ParseListPosition(const std::wstring& text);
