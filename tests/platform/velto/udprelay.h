// A UDP relay on 127.0.0.1 between the camera SDK and a GigE Vision device on 127.0.0.1, that
// spoils a given share of what passes: drops GVCP datagrams (both ways), and drops, duplicates and
// swaps GVSP packets. Every share is "every n-th", so that a run is the same each time. The
// SDK reaches the device as 127.0.0.1:port(); the relay puts itself into the stream path by
// rewriting the host port the SDK writes to the device's stream channel register.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace veltotests {

class UdpRelay {
public:
    struct Faults {
        int dropCommandEvery = 0;  // 0: none
        int dropPacketEvery = 0;
        int duplicatePacketEvery = 0;
        int swapPacketEvery = 0;
    };

    explicit UdpRelay(Faults faults, uint16_t devicePort = 3956);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t port() const;
    int commandsDropped() const { return m_commandsDropped; }
    int packetsDropped() const { return m_packetsDropped; }

private:
    void loop();
    void fromClient(const std::vector<uint8_t>& datagram, const sockaddr_in& client);
    void fromDevice(SOCKET upstream, const std::vector<uint8_t>& datagram);
    void streamPacket(const std::vector<uint8_t>& packet);
    void sendTo(SOCKET socket, const std::vector<uint8_t>& datagram, uint16_t port) const;

    const Faults m_faults;
    const uint16_t m_devicePort;
    SOCKET m_control;
    SOCKET m_stream;
    std::map<uint16_t, SOCKET> m_upstreamOf;  // by the client's port
    std::map<SOCKET, uint16_t> m_clientOf;
    uint16_t m_sdkStreamPort = 0;
    long m_commands = 0;
    long m_packets = 0;
    std::vector<uint8_t> m_held;  // a packet waiting to be swapped with the next
    std::atomic<int> m_commandsDropped{0};
    std::atomic<int> m_packetsDropped{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace veltotests
