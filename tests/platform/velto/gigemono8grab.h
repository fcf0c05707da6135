#pragma once
// A Mono8 grab from an open GigE Vision device through the SDK's stream grabber, as the tests and
// the benchmark of the transport run one: the format and frame rate set, `bufferCount` buffers of
// the payload registered and queued, acquisition started. Stop ends it; the destructor stops it
// where that has not happened and gives the grabber back (buffers deregistered, grab finished,
// grabber closed).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/velto/velto.h"

class GigeMono8Grab {
public:
    // `packetSize` 0 leaves the size to the grabber.
    GigeMono8Grab(Velto::IVeltoDevice* device, int64_t packetSize, double frameRate, size_t bufferCount);
    ~GigeMono8Grab();
    GigeMono8Grab(const GigeMono8Grab&) = delete;
    GigeMono8Grab& operator=(const GigeMono8Grab&) = delete;

    Velto::IStreamGrabber* Grabber() const { return m_grabber; }

    // AcquisitionStop, then `stopped` where given, then CancelGrab; the statuses of the results
    // that were still to be retrieved.
    std::vector<Velto::EGrabStatus> Stop(const std::function<void(Velto::IStreamGrabber*)>& stopped = {});

private:
    void Release();

    GenApi::INodeMap* const m_features;
    Velto::IStreamGrabber* const m_grabber;
    std::vector<std::vector<uint8_t>> m_blocks;
    std::vector<Velto::StreamBufferHandle> m_handles;
    bool m_stopped = false;
};
