#include "tests/platform/velto/udprelay.h"

#include <algorithm>
#include <stdexcept>

namespace veltotests {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kStreamPortRegister = 0x0D00;
constexpr uint32_t kPacketSizeRegister = 0x0D04;
constexpr uint32_t kFireTestPacket = 1u << 31;
constexpr uint32_t kIpUdpHeaderBytes = 20 + 8;
constexpr uint32_t kCapabilityRegister = 0x0934;
constexpr uint32_t kPacketResendBit = 1u << 2;
constexpr uint32_t kSourcePortRegister = 0x0D1C;

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) << 16 | Get16(p + 2);
}

SOCKET BoundSocket() {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopback);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error("the relay cannot bind a socket on 127.0.0.1");
    // A frame comes as one burst: the relay must not lose what it was not asked to.
    const int bytes = 16 * 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    return s;
}

uint16_t PortOf(SOCKET s) {
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

bool Every(long count, int n) {
    return n > 0 && count > 0 && count % n == 0;
}

}  // namespace

UdpRelay::UdpRelay(Faults faults, uint16_t devicePort) : m_faults(faults), m_devicePort(devicePort) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_control = BoundSocket();
    m_stream = BoundSocket();
    m_foreign = BoundSocket();
    m_thread = std::thread([this] { Loop(); });
}

UdpRelay::~UdpRelay() {
    m_stop = true;
    m_thread.join();
    closesocket(m_control);
    closesocket(m_stream);
    closesocket(m_foreign);
    for (const auto& [port, upstream] : m_upstreamOf)
        closesocket(upstream);
    WSACleanup();
}

uint16_t UdpRelay::Port() const {
    return PortOf(m_control);
}

void UdpRelay::SendTo(SOCKET socket, const std::vector<uint8_t>& datagram, uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    to.sin_port = htons(port);
    sendto(socket, reinterpret_cast<const char*>(datagram.data()), int(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Bounded by the stop flag, which the destructor sets; each wait is short.
void UdpRelay::Loop() {
    std::vector<uint8_t> datagram(65536);
    while (!m_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_control, &readable);
        FD_SET(m_stream, &readable);
        for (const auto& [port, upstream] : m_upstreamOf)
            FD_SET(upstream, &readable);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = m_delayed.begin(); it != m_delayed.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            SendTo(m_control, it->datagram, it->port);
            it = m_delayed.erase(it);
        }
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
                FromClient(datagram, from);
            else if (s == m_stream)
                StreamPacket(datagram);
            else
                FromDevice(s, datagram);
        }
    }
}

void UdpRelay::FromClient(const std::vector<uint8_t>& datagram, const sockaddr_in& client) {
    const uint16_t clientPort = ntohs(client.sin_port);
    auto found = m_upstreamOf.find(clientPort);
    if (found == m_upstreamOf.end()) {
        found = m_upstreamOf.emplace(clientPort, BoundSocket()).first;
        m_clientOf[found->second] = clientPort;
    }
    const SOCKET upstream = found->second;
    std::vector<uint8_t> forwarded = datagram;
    const bool discovery = datagram.size() >= 4 && datagram[2] == 0x00 && datagram[3] == 0x02;
    // WRITEREG: the SDK's stream port becomes the relay's, so that the stream passes here.
    if (datagram.size() >= 8 && datagram[2] == 0x00 && datagram[3] == 0x82) {
        for (size_t at = 8; at + 8 <= forwarded.size(); at += 8) {
            const uint32_t address =
                uint32_t(forwarded[at]) << 24 | forwarded[at + 1] << 16 | forwarded[at + 2] << 8 | forwarded[at + 3];
            const uint32_t value = Get32(&forwarded[at + 4]);
            if (address == kPacketSizeRegister && m_faults.fireTestPackets && (value & kFireTestPacket) &&
                (value & 0xFFFF) > kIpUdpHeaderBytes && m_sdkStreamPort != 0)
                ToStream(std::vector<uint8_t>((value & 0xFFFF) - kIpUdpHeaderBytes));
            if (address != kStreamPortRegister)
                continue;
            const uint16_t sdkPort = uint16_t(forwarded[at + 6] << 8 | forwarded[at + 7]);
            if (sdkPort != 0) {
                m_sdkStreamPort = sdkPort;
                const uint16_t relayPort = PortOf(m_stream);
                forwarded[at + 6] = uint8_t(relayPort >> 8);
                forwarded[at + 7] = uint8_t(relayPort);
            }
        }
    }
    if (datagram.size() >= 12 && Get16(&datagram[2]) == 0x0080 && Get32(&datagram[8]) == kCapabilityRegister)
        m_capabilityReads.push_back(Get16(&datagram[6]));
    if (datagram.size() >= 12 && Get16(&datagram[2]) == 0x0080 && Get32(&datagram[8]) == kSourcePortRegister)
        m_sourcePortReads.push_back(Get16(&datagram[6]));
    if (m_faults.resend && datagram.size() >= 20 && Get16(&datagram[2]) == 0x0040) {
        ++m_resendRequests;
        Resend(datagram);
        return;
    }
    if (!discovery && datagram.size() >= 8) {
        const uint16_t id = Get16(&datagram[6]);
        if (std::find(m_seenIds.begin(), m_seenIds.end(), id) != m_seenIds.end()) {
            ++m_commandsRepeated;
        } else {
            m_seenIds.push_back(id);
            if (m_seenIds.size() > 64)
                m_seenIds.erase(m_seenIds.begin());
            if (Every(++m_newCommands, m_faults.pendingEvery)) {
                // PENDING_ACK: 500 ms to completion.
                std::vector<uint8_t> pending = {0, 0, 0x00, 0x89, 0, 4, datagram[6], datagram[7], 0, 0, 0x01, 0xF4};
                SendTo(m_control, pending, clientPort);
                m_pendingIds.push_back(id);
            }
        }
    }
    if (!discovery && Every(++m_commands, m_faults.dropCommandEvery)) {
        ++m_commandsDropped;
        return;
    }
    SendTo(upstream, forwarded, m_devicePort);
}

void UdpRelay::Resend(const std::vector<uint8_t>& request) {
    const uint16_t block = Get16(&request[10]);
    const uint32_t first = Get32(&request[12]) & 0xFFFFFF, last = Get32(&request[16]) & 0xFFFFFF;
    for (uint32_t packet = first; packet <= last && packet - first < 100000; ++packet) {
        const auto found = m_dropped.find(uint64_t(block) << 32 | packet);
        if (found == m_dropped.end())
            continue;
        ToStream(found->second);
        ++m_packetsResent;
        m_dropped.erase(found);
    }
}

void UdpRelay::FromDevice(SOCKET upstream, const std::vector<uint8_t>& datagram) {
    const bool discovery = datagram.size() >= 4 && datagram[2] == 0x00 && datagram[3] == 0x03;
    if (!discovery && Every(++m_commands, m_faults.dropCommandEvery)) {
        ++m_commandsDropped;
        return;
    }
    std::vector<uint8_t> answer = datagram;
    const auto read = answer.size() >= 12 && Get16(&answer[2]) == 0x0081
                          ? std::find(m_capabilityReads.begin(), m_capabilityReads.end(), Get16(&answer[6]))
                          : m_capabilityReads.end();
    if (read != m_capabilityReads.end()) {
        m_capabilityReads.erase(read);
        if (m_faults.resend)
            answer[11] |= uint8_t(kPacketResendBit);
    }
    // The stream comes from the relay's port, whatever the device says of its own.
    const auto sourcePortRead = answer.size() >= 12 && Get16(&answer[2]) == 0x0081
                                    ? std::find(m_sourcePortReads.begin(), m_sourcePortReads.end(), Get16(&answer[6]))
                                    : m_sourcePortReads.end();
    if (sourcePortRead != m_sourcePortReads.end()) {
        m_sourcePortReads.erase(sourcePortRead);
        const uint16_t relayPort = PortOf(m_stream);
        answer[8] = answer[9] = 0;
        answer[10] = uint8_t(relayPort >> 8);
        answer[11] = uint8_t(relayPort);
    }
    const auto pending = answer.size() >= 8 ? std::find(m_pendingIds.begin(), m_pendingIds.end(), Get16(&answer[6]))
                                            : m_pendingIds.end();
    if (pending != m_pendingIds.end()) {
        m_pendingIds.erase(pending);
        m_delayed.push_back(
            {std::chrono::steady_clock::now() + std::chrono::milliseconds(350), answer, m_clientOf[upstream]});
        return;
    }
    SendTo(m_control, answer, m_clientOf[upstream]);
}

void UdpRelay::StreamPacket(std::vector<uint8_t> packet) {
    if (m_sdkStreamPort == 0 || packet.size() < 8)
        return;
    if (m_faults.firstBlockId) {
        if (m_firstDeviceBlockId < 0)
            m_firstDeviceBlockId = Get16(&packet[2]);
        const int step = (Get16(&packet[2]) - m_firstDeviceBlockId + 0xFFFF) % 0xFFFF;
        const uint16_t id = uint16_t((m_faults.firstBlockId - 1 + step) % 0xFFFF + 1);
        packet[2] = uint8_t(id >> 8);
        packet[3] = uint8_t(id);
    }
    const uint16_t blockId = Get16(&packet[2]);
    if (blockId < m_lastBlockId)
        m_wrapped = true;
    m_lastBlockId = blockId;
    const long count = ++m_packets;
    const uint8_t format = packet[4] & 0x0F;
    if (format == 1)
        ++m_blocksPassed;
    if (Every(count, m_faults.foreignPacketEvery)) {
        std::vector<uint8_t> spoiled = packet;
        std::fill(spoiled.begin() + 8, spoiled.end(), uint8_t(0xA5));
        SendTo(m_foreign, spoiled, m_sdkStreamPort);
        ++m_packetsForeign;
    }
    // What the spoiling counts: every packet, or only payload packets.
    const long spoilCount = !m_faults.spareLeadersAndTrailers ? count : format == 3 ? ++m_payloadPackets : 0;
    if (Every(spoilCount, m_faults.dropPacketEvery)) {
        ++m_packetsDropped;
        if (m_lastSpoiledBlock != blockId) {
            m_lastSpoiledBlock = blockId;
            ++m_blocksSpoiled;
        }
        if (m_faults.resend)
            m_dropped[uint64_t(blockId) << 32 | (Get32(&packet[4]) & 0xFFFFFF)] = packet;
        return;
    }
    if (Every(spoilCount, m_faults.swapPacketEvery)) {
        m_held = packet;  // goes after the next one
        return;
    }
    ToStream(packet);
    if (Every(spoilCount, m_faults.duplicatePacketEvery))
        ToStream(packet);
    if (!m_held.empty()) {
        ToStream(m_held);
        m_held.clear();
    }
}

void UdpRelay::ToStream(const std::vector<uint8_t>& packet) {
    if (m_faults.pathCarries == 0 || packet.size() + kIpUdpHeaderBytes <= m_faults.pathCarries)
        SendTo(m_stream, packet, m_sdkStreamPort);
}

}  // namespace veltotests
