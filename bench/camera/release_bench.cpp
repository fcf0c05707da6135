// Time from ReleaseAcquisition's call to its return, which includes the acquisition thread noticing
// the stop request at its next poll of the stream grabber (every 50 ms while no frame comes) and
// the grab being taken down. Measured with the camera idle (prepared, not acquiring) and while it
// streams, at release moments spread over the poll period.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "platform/velto/veltotest.h"

namespace {

constexpr int kRounds = 40;

const char* const kDescription = R"({"transportLayers": [{"name": "GigE", "deviceClass": "QuorinGigE", "cameras": [
  {"model": "QB-640M", "serial": "1", "sensor": {"width": 640, "height": 480}, "pixelFormats": ["Mono8"],
   "timing": {"lineTimeNs": 2000, "linkBytesPerSecond": 400000000},
   "exposure": {"min": 35, "max": 1000000, "value": 1000}}]}]})";

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct Figures {
    double minimum;
    double median;
    double maximum;
};

Figures Measure(CQuorinCamera& camera, bool streaming) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        if (FAILED(camera.PrepareAcquisition()))
            return {-1, -1, -1};
        if (streaming)
            camera.StartAcquisition();
        // Release moments spread evenly over one 50 ms poll period.
        Sleep(DWORD(60 + (round * 50) / kRounds));
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        QueryPerformanceCounter(&before);
        camera.ReleaseAcquisition();
        QueryPerformanceCounter(&after);
        if (streaming)
            camera.StopAcquisition();
        times.push_back(Milliseconds(before, after));
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

}  // namespace

int main() {
    veltotest::LoadDescription(kDescription);
    CQuorinCamera camera;
    {
        const auto lock = camera.LockCamera();
        if (FAILED(camera.SelectCamera(0))) {
            std::fprintf(stderr, "no camera\n");
            return 1;
        }
    }
    camera.SetCameraFormat(FormatIndex::kY800, 640, 480, 100);
    std::printf("ReleaseAcquisition, %d rounds each (ms): min / median / max\n", kRounds);
    for (const bool streaming : {false, true}) {
        const Figures figures = Measure(camera, streaming);
        std::printf("  %-28s %7.2f %7.2f %7.2f\n", streaming ? "streaming 640x480 at 100 fps" : "idle (no frames)",
                    figures.minimum, figures.median, figures.maximum);
    }
    return 0;
}
