// A separate process for the environment-variable tests: the SDK reads VELTO_EMULATION and
// VELTO_LOG when it starts, so each setting needs a process of its own. Prints the full name of
// every camera, one per line, and logs one message.
#include <cstdio>

#include "platform/velto/velto.h"
#include "platform/velto/vtlog.h"

int main() {
    Velto::VeltoAutoInitTerm guard;
    vtlog::LogTrace(vtlog::LogGetCatID("velto.Probe"), 64, "probe %hs %I64d", "says", 42LL);
    try {
        Velto::CTlFactory& factory = Velto::CTlFactory::GetInstance();
        Velto::TlInfoList layers;
        factory.EnumerateTls(layers);
        for (const Velto::CTlInfo& info : layers) {
            Velto::ITransportLayer* layer = factory.CreateTl(info);
            Velto::DeviceInfoList devices;
            layer->EnumerateDevices(devices);
            for (const Velto::CDeviceInfo& device : devices)
                std::printf("%s\n", device.GetFullName().c_str());
            factory.ReleaseTl(layer);
        }
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "probe: %s\n", e.GetDescription());
        return 1;
    }
    return 0;
}
