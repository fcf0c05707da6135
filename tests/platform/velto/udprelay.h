// A UDP relay on 127.0.0.1 between the camera SDK and a GigE Vision device on 127.0.0.1, that
// spoils a given share of what passes: drops GVCP datagrams (both ways), and drops, duplicates and
// swaps GVSP packets. Every share is "every n-th", so that a run is the same each time. The
// SDK reaches the device as 127.0.0.1:Port(); the relay puts itself into the stream path by
// rewriting the host port the SDK writes to the device's stream channel register. It can also
// renumber the blocks (to see them wrap), stand in for a device that resends (it then says so in
// the capability register and answers resend requests from the packets it dropped) or fires test
// packets, and narrow the path to the SDK's stream socket, and send copies of stream packets with
// their pixels spoiled from a port of its own, as another process on the host could.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <chrono>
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
        uint16_t firstBlockId = 0;  // 0: ids pass unchanged; else the first block gets this id
        bool resend = false;
        // Every n-th command is answered with PENDING_ACK at once, its real answer held back longer
        // than the SDK's time-out (but within what the pending notice promised).
        int pendingEvery = 0;
        // The stream's path carries datagrams of at most this many bytes with IP and UDP headers (0:
        // any); stream and test packets above it are dropped.
        uint32_t pathCarries = 0;
        // A write of the packet size register with its fire bit set sends a test packet of that size
        // to the SDK's stream socket, as the write passes.
        bool fireTestPackets = false;
        // Only payload packets count for the drops, duplicates and swaps: every block keeps its
        // leader and trailer, in their places.
        bool spareLeadersAndTrailers = false;
        // Every n-th stream packet also comes, spoiled, from another port.
        int foreignPacketEvery = 0;
    };

    explicit UdpRelay(Faults faults, uint16_t devicePort = 3956);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t Port() const;
    int CommandsDropped() const { return m_commandsDropped; }
    int PacketsDropped() const { return m_packetsDropped; }
    int PacketsResent() const { return m_packetsResent; }
    int ResendRequests() const { return m_resendRequests; }
    int PacketsForeign() const { return m_packetsForeign; }
    // Blocks whose leader passed, and those of them with a packet dropped.
    int BlocksPassed() const { return m_blocksPassed; }
    int BlocksSpoiled() const { return m_blocksSpoiled; }
    // Commands that came again with a request id already seen: the SDK's retries.
    int CommandsRepeated() const { return m_commandsRepeated; }
    // Whether block ids passed 65535 and began again at 1.
    bool BlockIdsWrapped() const { return m_wrapped; }

private:
    void Loop();
    void FromClient(const std::vector<uint8_t>& datagram, const sockaddr_in& client);
    void FromDevice(SOCKET upstream, const std::vector<uint8_t>& datagram);
    void StreamPacket(std::vector<uint8_t> packet);
    // To the SDK's stream socket, where the path carries it.
    void ToStream(const std::vector<uint8_t>& packet);
    void Resend(const std::vector<uint8_t>& request);
    void SendTo(SOCKET socket, const std::vector<uint8_t>& datagram, uint16_t port) const;

    const Faults m_faults;
    const uint16_t m_devicePort;
    SOCKET m_control;
    SOCKET m_stream;
    SOCKET m_foreign;
    std::map<uint16_t, SOCKET> m_upstreamOf;  // by the client's port
    std::map<SOCKET, uint16_t> m_clientOf;
    uint16_t m_sdkStreamPort = 0;
    long m_commands = 0;
    long m_packets = 0;
    long m_newCommands = 0;
    std::vector<uint8_t> m_held;                         // a packet waiting to be swapped with the next
    std::map<uint64_t, std::vector<uint8_t>> m_dropped;  // by block id << 32 | packet id
    std::vector<uint16_t> m_capabilityReads;             // request ids of reads of the capability register
    std::vector<uint16_t> m_sourcePortReads;             // and of the stream's source port register
    long m_payloadPackets = 0;
    int m_lastSpoiledBlock = -1;
    uint16_t m_lastBlockId = 0;
    int m_firstDeviceBlockId = -1;
    std::atomic<bool> m_wrapped{false};
    std::atomic<int> m_packetsResent{0};
    std::atomic<int> m_resendRequests{0};
    std::atomic<int> m_packetsForeign{0};
    std::atomic<int> m_blocksPassed{0};
    std::atomic<int> m_blocksSpoiled{0};
    std::atomic<int> m_commandsRepeated{0};
    std::vector<uint16_t> m_seenIds;     // of the last commands
    std::vector<uint16_t> m_pendingIds;  // answers to hold back
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> datagram;
        uint16_t port;
    };
    std::vector<Delayed> m_delayed;
    std::atomic<int> m_commandsDropped{0};
    std::atomic<int> m_packetsDropped{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace veltotests
