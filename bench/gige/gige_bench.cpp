// How fast frames come from a GigE Vision camera through the SDK's GVSP receiver: Debian's fake
// camera on 127.0.0.1 (./quorin bench gige runs it), 512 x 512 Mono8 at 1400 and 9000-byte
// packets and at the grabber's own choice (PacketSize 0), at several frame rates. For each: the whole frames per second
// that arrive, the share marked incomplete (packets lost on the way), and this process's processor time per frame.
// Given PACKET RATE SECONDS it measures that one row and prints its three figures alone, for
// linerate.py, which puts each row beside the line rate and what Winsock alone receives.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/cputime.h"
#include "platform/velto/velto.h"
#include "tests/platform/velto/gigemono8grab.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace Velto;

struct Figures {
    int whole = 0;
    int incomplete = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

Figures Measure(IVeltoDevice* device, int packetSize, double rate, double seconds) {
    GigeMono8Grab grab(device, packetSize, rate, 10);
    IStreamGrabber* grabber = grab.Grabber();

    // The first frame starts the clock: the camera's start-up is not the receiver's.
    Figures figures;
    bool started = false;
    Clock::time_point start;
    double cpuStart = 0;
    while (!started || Clock::now() - start < std::chrono::duration<double>(seconds)) {
        if (!grabber->GetWaitObject().Wait(2000))
            break;
        GrabResult result;
        while (grabber->RetrieveResult(result)) {
            if (!started) {
                started = true;
                start = Clock::now();
                cpuStart = ProcessCpuSeconds();
            } else if (result.Status() == Grabbed) {
                ++figures.whole;
            } else {
                ++figures.incomplete;
            }
            grabber->QueueBuffer(result.Handle());
        }
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    VeltoAutoInitTerm sdk;
    CTlFactory& factory = CTlFactory::GetInstance();
    TlInfoList layers;
    factory.EnumerateTls(layers);
    ITransportLayer* layer = nullptr;
    for (const CTlInfo& info : layers)
        if (info.GetDeviceClass() == "GigEVision")
            layer = factory.CreateTl(info);
    if (!layer) {
        std::fprintf(stderr, "gige_bench: no GigE Vision transport (VELTO_GIGE is not set)\n");
        return 1;
    }
    DeviceInfoList devices;
    if (layer->EnumerateDevices(devices) == 0) {
        std::fprintf(stderr, "gige_bench: no camera answers\n");
        return 1;
    }
    IVeltoDevice* device = layer->CreateDevice(devices[0]);
    try {
        device->Open();
    } catch (const GenICam::GenericException& e) {  // held by another program, most likely
        std::fprintf(stderr, "gige_bench: %s\n", e.GetDescription());
        layer->DestroyDevice(device);
        factory.ReleaseTl(layer);
        return 1;
    }
    if (argc == 4) {
        const Figures f = Measure(device, std::atoi(argv[1]), std::atof(argv[2]), std::atof(argv[3]));
        const int frames = f.whole + f.incomplete;
        std::printf("%.1f %.1f %.3f\n", f.whole / f.seconds, frames ? 100.0 * f.incomplete / frames : 0.0,
                    frames ? 1000.0 * f.cpuSeconds / frames : 0.0);
        layer->DestroyDevice(device);
        factory.ReleaseTl(layer);
        return 0;
    }
    std::printf("GVSP from %s, 512 x 512 Mono8, 3 s each\n", devices[0].GetFriendlyName().c_str());
    std::printf("%8s %8s %12s %12s %14s\n", "packet", "asked", "whole fps", "incomplete", "CPU ms/frame");
    for (int packetSize : {1400, 9000, 0})
        for (double rate : {50.0, 100.0, 200.0, 400.0}) {
            const Figures f = Measure(device, packetSize, rate, 3.0);
            const int frames = f.whole + f.incomplete;
            std::printf("%8d %8.0f %12.1f %11.1f%% %14.3f\n", packetSize, rate, f.whole / f.seconds,
                        frames ? 100.0 * f.incomplete / frames : 0.0, frames ? 1000.0 * f.cpuSeconds / frames : 0.0);
        }
    layer->DestroyDevice(device);
    factory.ReleaseTl(layer);
    return 0;
}
