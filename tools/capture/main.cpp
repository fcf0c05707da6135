// quorin-capture: lists video capture devices, their cameras and formats, and captures from one
// of them to an AVI file, to numbered PNG files or to nothing.

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorinversion.h"
#include "tools/capture/cameras.h"
#include "tools/capture/capturesession.h"
#include "tools/capture/devicecontrols.h"
#include "tools/capture/devices.h"
#include "tools/capture/errortext.h"
#include "tools/capture/formatrequest.h"
#include "tools/capture/listings.h"
#include "tools/capture/options.h"
#include "tools/capture/sourcepins.h"

namespace {

// Exit status for a command line that was understood but could not be carried out; a command line
// that was not understood gives kExitUsage.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// COM for the program's lifetime. Multi-threaded, so that the streaming threads that hand frames
// to the writers share the apartment of the objects the writers use.
class ComApartment {
public:
    // When this throws, the destructor does not run, so CoUninitialize is called only after a
    // successful CoInitializeEx. S_FALSE counts as success and needs that call as well.
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
        ThrowIfFailed(m_result, L"COM cannot be initialised");
    }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    const HRESULT m_result;
};

int Run(const CaptureOptions& options) {
    // Help and version are answered before COM is initialised, so they do not depend on it.
    if (options.command == Command::Help) {
        fputws(kUsageText, stdout);
        return 0;
    }
    if (options.command == Command::Version) {
        // The size of a pointer gives the build: 8 * 4 is 32-bit, 8 * 8 is 64-bit.
        wprintf(L"quorin-capture %ls (%d-bit)\n", QUORIN_VERSION_WIDE, static_cast<int>(8 * sizeof(void*)));
        return 0;
    }
    // Declared ahead of the switch, so that the interface pointers in the cases are released
    // before COM is shut down.
    ComApartment com;
    switch (options.command) {
        case Command::ListDevices:
            PrintDevices(ListCaptureDevices());
            return 0;
        case Command::ListFormats: {
            // The list is a named local because the device below is held by reference and may be
            // an element of it.
            const std::vector<CaptureDevice> devices = ListCaptureDevices();
            const CaptureDevice& device = FindCaptureDevice(devices, options.device);
            const Microsoft::WRL::ComPtr<IBaseFilter> filter = CreateDeviceFilter(device);
            // The camera is chosen before the formats are read, so that the listing is made with
            // that camera selected.
            const std::wstring camera = ChooseCamera(filter.Get(), device.name, options.camera);
            PrintFormats(filter.Get(), device.name, camera);
            return 0;
        }
        case Command::ListControls: {
            const std::vector<CaptureDevice> devices = ListCaptureDevices();
            const CaptureDevice& device = FindCaptureDevice(devices, options.device);
            const Microsoft::WRL::ComPtr<IBaseFilter> filter = CreateDeviceFilter(device);
            const std::wstring camera = ChooseCamera(filter.Get(), device.name, options.camera);
            const Microsoft::WRL::ComPtr<IPin> pin = FindCapturePin(filter.Get());
            if (!pin)
                throw CaptureError(L"the device \"" + device.name + L"\" has no output pin");
            // The format comes before the controls, because the listing includes the frame rates
            // of the format in use. With no subtype, size or rate given the request is empty and
            // changes nothing.
            ApplyFormatRequest(pin.Get(), {options.subtype, options.size, options.frameRate});
            // Requested exposure and gain are applied first, so PrintControls runs on the device
            // as the options set it.
            ApplyControls(filter.Get(), device.name, options);
            PrintControls(filter.Get(), pin.Get(), device.name, camera);
            return 0;
        }
        default:
            return RunCapture(options);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        // The first argument is the program's name and is not an option.
        return Run(ParseOptions(std::vector<std::wstring>(argv + 1, argv + argc)));
    } catch (const UsageError& error) {
        // Messages go to stderr, which keeps redirected listings free of them.
        fwprintf(stderr, L"quorin-capture: %ls\n(quorin-capture --help lists the options)\n", error.Message().c_str());
        return kExitUsage;
    } catch (const CaptureError& error) {
        fwprintf(stderr, L"quorin-capture: %ls\n", error.Message().c_str());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        // This exception carries no wide message of its own, so the text is fixed.
        fwprintf(stderr, L"quorin-capture: out of memory\n");
        return kExitFailure;
    }
}
