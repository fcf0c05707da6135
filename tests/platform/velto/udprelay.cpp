#include "tests/platform/velto/udprelay.h"

#include <stdexcept>

namespace veltotests {

namespace {

constexpr uint32_t Loopback = 0x7F000001;
constexpr uint32_t StreamPortRegister = 0x0D00;

SOCKET boundSocket()
{
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(Loopback);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error("the relay cannot bind a socket on 127.0.0.1");
    // A frame comes as one burst: the relay must not lose what it was not asked to.
    const int bytes = 16 * 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    return s;
}

uint16_t portOf(SOCKET s)
{
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

bool every(long count, int n) { return n > 0 && count % n == 0; }

}  // namespace

UdpRelay::UdpRelay(Faults faults, uint16_t devicePort) : m_faults(faults), m_devicePort(devicePort)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_control = boundSocket();
    m_stream = boundSocket();
    m_thread = std::thread([this] { loop(); });
}

UdpRelay::~UdpRelay()
{
    m_stop = true;
    m_thread.join();
    closesocket(m_control);
    closesocket(m_stream);
    for (const auto& [port, upstream] : m_upstreamOf)
        closesocket(upstream);
    WSACleanup();
}

uint16_t UdpRelay::port() const { return portOf(m_control); }

void UdpRelay::sendTo(SOCKET socket, const std::vector<uint8_t>& datagram, uint16_t port) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(Loopback);
    to.sin_port = htons(port);
    sendto(socket, reinterpret_cast<const char*>(datagram.data()), int(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Bounded by the stop flag, which the destructor sets; each wait is short.
void UdpRelay::loop()
{
    std::vector<uint8_t> datagram(65536);
    while (!m_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_control, &readable);
        FD_SET(m_stream, &readable);
        for (const auto& [port, upstream] : m_upstreamOf)
            FD_SET(upstream, &readable);
        timeval wait{0, 10000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        std::vector<SOCKET> ready;
        for (u_int i = 0; i < readable.fd_count; ++i)
            ready.push_back(readable.fd_array[i]);
        for (SOCKET s : ready) {
            sockaddr_in from{};
            int fromSize = sizeof from;
            datagram.resize(65536);
            const int size = recvfrom(s, reinterpret_cast<char*>(datagram.data()), int(datagram.size()), 0,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size <= 0)
                continue;
            datagram.resize(size_t(size));
            if (s == m_control)
                fromClient(datagram, from);
            else if (s == m_stream)
                streamPacket(datagram);
            else
                fromDevice(s, datagram);
        }
    }
}

void UdpRelay::fromClient(const std::vector<uint8_t>& datagram, const sockaddr_in& client)
{
    const uint16_t clientPort = ntohs(client.sin_port);
    auto found = m_upstreamOf.find(clientPort);
    if (found == m_upstreamOf.end()) {
        found = m_upstreamOf.emplace(clientPort, boundSocket()).first;
        m_clientOf[found->second] = clientPort;
    }
    const SOCKET upstream = found->second;
    std::vector<uint8_t> forwarded = datagram;
    const bool discovery = datagram.size() >= 4 && datagram[2] == 0x00 && datagram[3] == 0x02;
    // WRITEREG: the SDK's stream port becomes the relay's, so that the stream passes here.
    if (datagram.size() >= 8 && datagram[2] == 0x00 && datagram[3] == 0x82) {
        for (size_t at = 8; at + 8 <= forwarded.size(); at += 8) {
            const uint32_t address = uint32_t(forwarded[at]) << 24 | forwarded[at + 1] << 16 | forwarded[at + 2] << 8 |
                                     forwarded[at + 3];
            if (address != StreamPortRegister)
                continue;
            const uint16_t sdkPort = uint16_t(forwarded[at + 6] << 8 | forwarded[at + 7]);
            if (sdkPort != 0) {
                m_sdkStreamPort = sdkPort;
                const uint16_t relayPort = portOf(m_stream);
                forwarded[at + 6] = uint8_t(relayPort >> 8);
                forwarded[at + 7] = uint8_t(relayPort);
            }
        }
    }
    if (!discovery && every(++m_commands, m_faults.dropCommandEvery)) {
        ++m_commandsDropped;
        return;
    }
    sendTo(upstream, forwarded, m_devicePort);
}

void UdpRelay::fromDevice(SOCKET upstream, const std::vector<uint8_t>& datagram)
{
    const bool discovery = datagram.size() >= 4 && datagram[2] == 0x00 && datagram[3] == 0x03;
    if (!discovery && every(++m_commands, m_faults.dropCommandEvery)) {
        ++m_commandsDropped;
        return;
    }
    sendTo(m_control, datagram, m_clientOf[upstream]);
}

void UdpRelay::streamPacket(const std::vector<uint8_t>& packet)
{
    if (m_sdkStreamPort == 0)
        return;
    const long count = ++m_packets;
    if (every(count, m_faults.dropPacketEvery)) {
        ++m_packetsDropped;
        return;
    }
    if (every(count, m_faults.swapPacketEvery)) {
        m_held = packet;  // goes after the next one
        return;
    }
    sendTo(m_stream, packet, m_sdkStreamPort);
    if (every(count, m_faults.duplicatePacketEvery))
        sendTo(m_stream, packet, m_sdkStreamPort);
    if (!m_held.empty()) {
        sendTo(m_stream, m_held, m_sdkStreamPort);
        m_held.clear();
    }
}

}  // namespace veltotests
