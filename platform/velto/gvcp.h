// The GigE Vision control protocol (UDP port 3956, big-endian) from the host's side: discovery of
// named targets, register and memory access with request ids, retries and PENDING_ACK.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/velto/gvcpwire.h"

namespace veltoimpl {

namespace gvcp {

inline constexpr uint16_t kPort = 3956;
inline constexpr size_t kMaxMemoryBlockBytes = 536;  // bytes one READMEM or WRITEMEM carries

// Bootstrap registers.
inline constexpr uint32_t kFirstUrl = 0x0200;   // 512 bytes
inline constexpr uint32_t kSecondUrl = 0x0400;  // 512 bytes
inline constexpr uint32_t kCapability = 0x0934;
inline constexpr uint32_t kHeartbeatTimeout = 0x0938;    // milliseconds
inline constexpr uint32_t kControlPrivilege = 0x0A00;    // CCP
inline constexpr uint32_t kStreamPort0 = 0x0D00;         // SCP0: host port
inline constexpr uint32_t kStreamPacketSize0 = 0x0D04;   // SCPS0
inline constexpr uint32_t kStreamDestination0 = 0x0D18;  // SCDA0: host address
inline constexpr uint32_t kStreamSourcePort0 = 0x0D1C;   // SCSP0: the device's port, where it has one

// Bits of the capability register count from the most significant one: bit 29 is PACKETRESEND.
inline constexpr uint32_t kCapabilityPacketResend = 1u << (31 - 29);

}  // namespace gvcp

// One WSAStartup for as long as the object lives.
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};

// A UDP socket, closed with its owner.
class UdpSocket {
public:
    // Bound to an ephemeral port on any interface; RuntimeException when Winsock refuses.
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    SOCKET Handle() const { return m_socket; }
    uint16_t LocalPort() const;
    void SendTo(const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port) const;
    // The datagram's length in the buffer (which it grows to 64 KiB); 0 when nothing came within the
    // time.
    size_t Receive(std::vector<uint8_t>& buffer, uint32_t& fromAddress, int timeoutMs,
                   uint16_t* fromPort = nullptr) const;
    void SetReceiveBuffer(int bytes) const;
    void AllowBroadcast() const;

private:
    WinsockSession m_session;
    SOCKET m_socket = INVALID_SOCKET;
    mutable DWORD m_receiveTimeout = 0;
};

// Where a device's control channel is: its address (host byte order) and UDP port.
struct GvcpEndpoint {
    uint32_t address = 0;
    uint16_t port = gvcp::kPort;
};

// What a device says of itself in its discovery acknowledgement, and where the answer came from.
struct DiscoveredDevice : gvcp::DeviceIdentity {
    GvcpEndpoint endpoint;
};

// The targets VELTO_GIGE names: IPv4 addresses (with ":port" where a device answers on another
// port than 3956) or "broadcast", separated by commas or spaces. Unknown words are skipped and
// reported in the log.
std::vector<GvcpEndpoint> ConfiguredTargets();

// Asks each target and gathers the answers that arrive within the time; every device once.
std::vector<DiscoveredDevice> Discover(const std::vector<GvcpEndpoint>& targets, int timeoutMs);

std::string FormatAddress(uint32_t address);

struct GvcpTiming {
    int timeoutMs = 200;
    int retries = 3;  // sends after the first
    // A PENDING_ACK extends the try it answers by the time it announces, but by at most pendingMs
    // and at most pendingExtensions times: a device cannot hold a command for minutes.
    int pendingMs = 2000;
    int pendingExtensions = 3;
};

// When an operation of many commands (opening a device, reading its description) must be done,
// and its name for the error: TimeoutException "GigE Vision device ADDRESS: WHAT took longer than
// SECONDS s".
struct GvcpDeadline {
    GvcpDeadline(const char* what, std::chrono::seconds limit)
        : what(what), seconds(limit.count()), at(std::chrono::steady_clock::now() + limit) {}
    const char* what;
    long long seconds;
    std::chrono::steady_clock::time_point at;
};

class GvcpClient {
public:
    explicit GvcpClient(GvcpEndpoint device, GvcpTiming timing = GvcpTiming());

    // Each throws TimeoutException when the device does not answer any try, AccessException when it
    // denies the access, RuntimeException for another status.
    // With a deadline, TimeoutException once it has passed.
    uint32_t ReadRegister(uint32_t address, const GvcpDeadline* deadline = nullptr);
    void WriteRegister(uint32_t address, uint32_t value, const GvcpDeadline* deadline = nullptr);
    void ReadMemory(uint32_t address, void* buffer, size_t length, const GvcpDeadline* deadline = nullptr);
    void WriteMemory(uint32_t address, const void* data, size_t length);

    // Asks the device to send packets first..last of a block again; no answer is expected. It goes
    // through a socket of its own, so that the stream's receiver never waits for a command in
    // progress; one thread at a time may call it.
    void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket);

    uint32_t DeviceAddress() const { return m_device.address; }
    // The host address on the interface that reaches the device.
    uint32_t LocalAddress() const;

private:
    std::vector<uint8_t> Transact(uint16_t command, const std::vector<uint8_t>& payload, uint16_t answer,
                                  const GvcpDeadline* deadline = nullptr);
    uint16_t NextId();  // never 0

    const GvcpEndpoint m_device;
    const GvcpTiming m_timing;
    std::mutex m_mutex;  // one command at a time on m_socket
    UdpSocket m_socket;
    UdpSocket m_resendSocket;
    std::atomic<uint16_t> m_lastId{0};
};

}  // namespace veltoimpl
