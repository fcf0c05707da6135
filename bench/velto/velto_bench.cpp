// How fast the emulated camera delivers frames, and how closely its schedule follows the clock.
//
// 1. Fastest mode: a 1920 x 1200 Mono8 camera with asFastAsPossible, ten buffers queued as the
//    filter does, the process bound to one processor, so that the camera's thread and the
//    retrieving thread share one core. Frames per second and processor time per frame, against
//    plain memcpy of the same frames the same way (what one frame must cost at least).
// 2. Throttled: 30 and 200 frames per second; the mean and largest gap between the arrivals of
//    consecutive frames, against the device's own frame interval.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cputime.h"
#include "platform/velto/velto.h"
#include "platform/velto/veltotest.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Velto;

constexpr const char* kCamera = "QuorinGigE#QB-1#1";
constexpr int kWidth = 1920, kHeight = 1200;
constexpr double kTargetFps = 1000.0;

// The camera opened and ten buffers of PayloadSize queued, as the filter prepares acquisition.
class Session {
public:
    Session() {
        CTlFactory& factory = CTlFactory::GetInstance();
        TlInfoList layers;
        factory.EnumerateTls(layers);
        m_layer = factory.CreateTl(layers.at(0));
        DeviceInfoList devices;
        m_layer->EnumerateDevices(devices);
        m_device = m_layer->CreateDevice(devices.at(0));
        m_device->Open();
        Grabber().Open();
    }
    ~Session() {
        Command("AcquisitionStop");
        Grabber().CancelGrab();
        GrabResult result;
        while (Grabber().RetrieveResult(result)) {
        }
        for (StreamBufferHandle handle : m_handles)
            Grabber().DeregisterBuffer(handle);
        Grabber().FinishGrab();
        m_layer->DestroyDevice(m_device);
        CTlFactory::GetInstance().ReleaseTl(m_layer);
    }

    IStreamGrabber& Grabber() { return *m_device->GetStreamGrabber(0); }
    GenApi::INodeMap* Features() { return m_device->GetNodeMap(); }
    void Command(const char* name) { GenApi::CCommandPtr(Features()->GetNode(name))->Execute(); }

    void Prepare(size_t count) {
        const int64_t payload = GenApi::CIntegerPtr(Features()->GetNode("PayloadSize"))->GetValue();
        GenApi::CIntegerPtr(Grabber().GetNodeMap()->GetNode("MaxBufferSize"))->SetValue(payload);
        GenApi::CIntegerPtr(Grabber().GetNodeMap()->GetNode("MaxNumBuffer"))->SetValue(int64_t(count));
        Grabber().PrepareGrab();
        m_buffers.assign(count, std::vector<uint8_t>(size_t(payload)));
        for (std::vector<uint8_t>& buffer : m_buffers) {
            m_handles.push_back(Grabber().RegisterBuffer(buffer.data(), buffer.size()));
            Grabber().QueueBuffer(m_handles.back());
        }
    }

    // Retrieves and requeues one frame; false after a time-out.
    bool Frame(GrabResult& result) {
        if (!Grabber().GetWaitObject().Wait(5000) || !Grabber().RetrieveResult(result))
            return false;
        Grabber().QueueBuffer(result.Handle());
        return result.Status() == Grabbed;
    }

private:
    ITransportLayer* m_layer = nullptr;
    IVeltoDevice* m_device = nullptr;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<StreamBufferHandle> m_handles;
};

std::string Description(int width, int height, bool fastest) {
    return R"({"transportLayers": [{"name": "GigE", "cameras": [{"model": "QB-1", "serial": "1",
        "sensor": {"width": )" +
           std::to_string(width) + R"(, "height": )" + std::to_string(height) + R"(},
        "pixelFormats": ["Mono8"], "exposure": {"min": 1, "max": 100000, "value": 10},
        "timing": {"lineTimeNs": 100, "linkBytesPerSecond": 100000000000, "asFastAsPossible": )" +
           (fastest ? "true" : "false") + "}}]}]}";
}

struct Speed {
    double fps;
    double cpuMsPerFrame;
};

Speed Fastest(int frames) {
    veltotest::LoadDescription(Description(kWidth, kHeight, true));
    Session session;
    session.Prepare(10);
    session.Command("AcquisitionStart");
    GrabResult result;
    for (int i = 0; i < 50; ++i)  // the pattern is rendered on the first frame
        session.Frame(result);
    const double cpu = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    int delivered = 0;
    while (delivered < frames && session.Frame(result))
        ++delivered;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {delivered / seconds, (ProcessCpuSeconds() - cpu) * 1000.0 / delivered};
}

// The copies a frame needs at least, made the way the camera makes them: from a moving window of
// a pre-rendered image into ten rotating buffers.
Speed Memcpy(int frames) {
    const size_t frameBytes = size_t(kWidth) * kHeight;
    std::vector<uint8_t> image(frameBytes + size_t(kWidth) * 254, 0x5A);
    std::vector<std::vector<uint8_t>> buffers(10, std::vector<uint8_t>(frameBytes));
    const double cpu = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        std::memcpy(buffers[size_t(i) % buffers.size()].data(), image.data() + size_t(2 * i % 256) * kWidth,
                    frameBytes);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {frames / seconds, (ProcessCpuSeconds() - cpu) * 1000.0 / frames};
}

void Throttled(double fps, int frames) {
    veltotest::LoadDescription(Description(640, 480, false));
    Session session;
    GenApi::CBooleanPtr(session.Features()->GetNode("AcquisitionFrameRateEnable"))->SetValue(true);
    GenApi::CFloatPtr(session.Features()->GetNode("AcquisitionFrameRateAbs"))->SetValue(fps);
    const double intervalMs =
        1000.0 / GenApi::CFloatPtr(session.Features()->GetNode("ResultingFrameRateAbs"))->GetValue();
    session.Prepare(10);
    session.Command("AcquisitionStart");
    std::vector<double> arrivals;
    GrabResult result;
    while (int(arrivals.size()) < frames && session.Frame(result))
        arrivals.push_back(std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count());
    double largest = 0.0;
    for (size_t i = 1; i < arrivals.size(); ++i)
        largest = std::max(largest, arrivals[i] - arrivals[i - 1]);
    const double mean = (arrivals.back() - arrivals.front()) / double(arrivals.size() - 1);
    std::printf("throttled %5.0f fps: device interval %.3f ms, wall mean %.3f ms (%+.2f %%), largest gap %.3f ms\n",
                fps, intervalMs, mean, (mean / intervalMs - 1.0) * 100.0, largest);
}

}  // namespace

int main() {
    VeltoAutoInitTerm guard;
    try {
        SetProcessAffinityMask(GetCurrentProcess(), 1);  // one core for the camera and its client
        const Speed camera = Fastest(3000);
        const Speed copy = Memcpy(3000);
        std::printf("1920 x 1200 Mono8, fastest mode, one core: %.0f fps, %.3f ms processor time per frame\n",
                    camera.fps, camera.cpuMsPerFrame);
        std::printf(
            "memcpy of the same frames:                 %.0f fps, %.3f ms per frame (camera at %.0f %% of it)\n",
            copy.fps, copy.cpuMsPerFrame, camera.fps / copy.fps * 100.0);
        SetProcessAffinityMask(GetCurrentProcess(), ~DWORD_PTR(0));
        Throttled(30.0, 90);
        Throttled(200.0, 600);
        veltotest::ResetEmulation();
        const bool met = camera.fps >= kTargetFps;
        std::printf("target %.0f fps: %s\n", kTargetFps, met ? "met" : "NOT met");
        return met ? 0 : 1;
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "velto_bench: %s\n", e.GetDescription());
        return 2;
    }
}
