#include "platform/velto/gvcp.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/genicam/gcbase.h"
#include "platform/velto/vtlog.h"

namespace velto {

namespace {

constexpr uint8_t CommandKey = 0x42;
constexpr uint8_t AcknowledgeRequired = 0x01;
constexpr uint8_t DiscoveryBroadcastAck = 0x10;

constexpr uint16_t DiscoveryCommand = 0x0002, DiscoveryAck = 0x0003;
constexpr uint16_t ReadRegCommand = 0x0080, ReadRegAck = 0x0081;
constexpr uint16_t WriteRegCommand = 0x0082, WriteRegAck = 0x0083;
constexpr uint16_t ReadMemCommand = 0x0084, ReadMemAck = 0x0085;
constexpr uint16_t WriteMemCommand = 0x0086, WriteMemAck = 0x0087;
constexpr uint16_t PendingAck = 0x0089;
constexpr uint16_t PacketResendCommand = 0x0040;

constexpr uint16_t StatusAccessDenied = 0x8006;
constexpr size_t DiscoveryAckSize = 248;

vtlog::CatID logCategory() {
    return vtlog::LogGetCatID("velto.GigE");
}

void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, uint16_t(value >> 16));
    put16(out, uint16_t(value));
}

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(get16(p)) << 16 | get16(p + 2);
}

std::vector<uint8_t> commandHeader(uint8_t flags, uint16_t command, size_t payloadLength, uint16_t id) {
    std::vector<uint8_t> datagram{CommandKey, flags};
    put16(datagram, command);
    put16(datagram, uint16_t(payloadLength));
    put16(datagram, id);
    return datagram;
}

// A text field of the device information: at most `size` bytes, up to the first zero.
std::string field(const uint8_t* payload, size_t offset, size_t size) {
    const char* text = reinterpret_cast<const char*>(payload + offset);
    return std::string(text, strnlen(text, size));
}

std::string statusText(uint16_t status) {
    switch (status) {
        case 0x8001:
            return "not implemented";
        case 0x8002:
            return "invalid parameter";
        case 0x8003:
            return "invalid address";
        case 0x8004:
            return "write protected";
        case 0x8005:
            return "bad alignment";
        case 0x8006:
            return "access denied";
        case 0x8007:
            return "busy";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "status 0x%04x", status);
            return text;
        }
    }
}

}  // namespace

// ---- Sockets ------------------------------------------------------------------------------------

WinsockSession::WinsockSession() {
    WSADATA data;
    if (const int error = WSAStartup(MAKEWORD(2, 2), &data))
        GENICAM_THROW(RuntimeException, "Winsock cannot start (error %d)", error);
}

WinsockSession::~WinsockSession() {
    WSACleanup();
}

UdpSocket::UdpSocket() {
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_socket == INVALID_SOCKET)
        GENICAM_THROW(RuntimeException, "No UDP socket (error %d)", WSAGetLastError());
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = WSAGetLastError();
        closesocket(m_socket);
        GENICAM_THROW(RuntimeException, "The UDP socket cannot be bound (error %d)", error);
    }
}

UdpSocket::~UdpSocket() {
    closesocket(m_socket);
}

uint16_t UdpSocket::localPort() const {
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

void UdpSocket::sendTo(const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    // A send that fails counts as a lost datagram: the retries and time-outs handle it.
    sendto(m_socket, reinterpret_cast<const char*>(datagram.data()), int(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
}

size_t UdpSocket::receive(std::vector<uint8_t>& buffer, uint32_t& fromAddress, int timeoutMs,
                          uint16_t* fromPort) const {
    // A blocking receive with the socket's own time-out costs one call a datagram where select and
    // receive would cost two; the buffer keeps its size, so nothing is cleared for each datagram.
    const DWORD timeout = DWORD(std::max(timeoutMs, 1));
    if (timeout != m_receiveTimeout) {
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        m_receiveTimeout = timeout;
    }
    if (buffer.size() < 65536)
        buffer.resize(65536);
    // An ICMP "port unreachable" for an earlier send is reported on the next receive: not an
    // answer, so the wait goes on (a few times at most).
    for (int reports = 0; reports < 8; ++reports) {
        sockaddr_in from{};
        int fromSize = sizeof from;
        const int received = recvfrom(m_socket, reinterpret_cast<char*>(buffer.data()), int(buffer.size()), 0,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (received > 0) {
            fromAddress = ntohl(from.sin_addr.s_addr);
            if (fromPort)
                *fromPort = ntohs(from.sin_port);
            return size_t(received);
        }
        if (received == 0 || WSAGetLastError() != WSAECONNRESET)
            return 0;
    }
    return 0;
}

void UdpSocket::setReceiveBuffer(int bytes) const {
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void UdpSocket::allowBroadcast() const {
    const BOOL on = TRUE;
    setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
}

// ---- Discovery ----------------------------------------------------------------------------------

std::string FormatAddress(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

std::vector<GvcpEndpoint> ConfiguredTargets() {
    std::vector<GvcpEndpoint> targets;
    const char* setting = std::getenv("VELTO_GIGE");
    if (!setting)
        return targets;
    std::string words(setting);
    std::replace(words.begin(), words.end(), ',', ' ');
    size_t start = 0;
    while ((start = words.find_first_not_of(' ', start)) != std::string::npos) {
        const size_t end = std::min(words.find(' ', start), words.size());
        const std::string word = words.substr(start, end - start);
        start = end;
        const size_t colon = word.find(':');
        const std::string host = word.substr(0, colon);
        const int port = colon == std::string::npos ? gvcp::Port : std::atoi(word.c_str() + colon + 1);
        in_addr parsed{};
        if (host == "broadcast" && colon == std::string::npos)
            targets.push_back({INADDR_BROADCAST, gvcp::Port});
        else if (inet_pton(AF_INET, host.c_str(), &parsed) == 1 && port > 0 && port < 65536)
            targets.push_back({ntohl(parsed.s_addr), uint16_t(port)});
        else
            vtlog::LogTrace(logCategory(), 256, "VELTO_GIGE: '%s' is neither an IPv4 address nor broadcast",
                            word.c_str());
    }
    return targets;
}

std::vector<DiscoveredDevice> Discover(const std::vector<GvcpEndpoint>& targets, int timeoutMs) {
    std::vector<DiscoveredDevice> found;
    if (targets.empty())
        return found;
    UdpSocket socket;
    const bool broadcast = std::any_of(targets.begin(), targets.end(),
                                       [](const GvcpEndpoint& t) { return t.address == INADDR_BROADCAST; });
    if (broadcast)
        socket.allowBroadcast();
    const uint16_t id = 1;
    for (const GvcpEndpoint& target : targets)
        socket.sendTo(
            commandHeader(AcknowledgeRequired | (target.address == INADDR_BROADCAST ? DiscoveryBroadcastAck : 0),
                          DiscoveryCommand, 0, id),
            target.address, target.port);

    std::set<std::pair<uint64_t, uint64_t>> seen;  // MAC and endpoint: devices without a MAC exist
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> datagram;
    for (int answers = 0; answers < 256; ++answers) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const size_t size = left.count() > 0 ? socket.receive(datagram, from, int(left.count()), &fromPort) : 0;
        if (size == 0)
            break;
        if (size < 8 + DiscoveryAckSize || get16(&datagram[0]) != 0 || get16(&datagram[2]) != DiscoveryAck ||
            get16(&datagram[6]) != id)
            continue;
        const uint8_t* info = &datagram[8];
        DiscoveredDevice device;
        device.mac = uint64_t(get16(info + 0x0A)) << 32 | get32(info + 0x0C);
        // The device is reached where it answered from; the address it states is its own view.
        device.endpoint = {from, fromPort};
        device.manufacturer = field(info, 0x48, 32);
        device.model = field(info, 0x68, 32);
        device.version = field(info, 0x88, 32);
        device.serial = field(info, 0xD8, 16);
        device.userName = field(info, 0xE8, 16);
        if (seen.insert({device.mac, uint64_t(from) << 16 | fromPort}).second)
            found.push_back(device);
        // Unicast targets answer once each: no need to wait out the time.
        if (!broadcast && found.size() >= targets.size())
            break;
    }
    return found;
}

// ---- Commands -----------------------------------------------------------------------------------

GvcpClient::GvcpClient(GvcpEndpoint device, GvcpTiming timing) : m_device(device), m_timing(timing) {}

uint16_t GvcpClient::nextId() {
    uint16_t id = m_lastId.load();
    uint16_t next;
    do
        next = id == 0xFFFF ? 1 : uint16_t(id + 1);
    while (!m_lastId.compare_exchange_weak(id, next));
    return next;
}

std::vector<uint8_t> GvcpClient::transact(uint16_t command, const std::vector<uint8_t>& payload, uint16_t answer) {
    std::lock_guard lock(m_mutex);
    const uint16_t id = nextId();
    std::vector<uint8_t> request = commandHeader(AcknowledgeRequired, command, payload.size(), id);
    request.insert(request.end(), payload.begin(), payload.end());

    std::vector<uint8_t> datagram;
    for (int attempt = 0; attempt <= m_timing.retries; ++attempt) {
        // A retry keeps the request id, so that the device can tell it from a new command.
        m_socket.sendTo(request, m_device.address, m_device.port);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timing.timeoutMs);
        // Bounded: late answers to earlier requests and pending notices cannot keep it here.
        for (int received = 0; received < 64; ++received) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            uint32_t from = 0;
            uint16_t fromPort = 0;
            const size_t size = left.count() > 0 ? m_socket.receive(datagram, from, int(left.count()), &fromPort) : 0;
            if (size == 0)
                break;
            if (from != m_device.address || fromPort != m_device.port || size < 8 || get16(&datagram[6]) != id)
                continue;
            const uint16_t status = get16(&datagram[0]);
            const uint16_t kind = get16(&datagram[2]);
            const size_t length = std::min<size_t>(get16(&datagram[4]), size - 8);
            if (kind == PendingAck && length >= 4) {
                deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(get16(&datagram[10]));
                continue;
            }
            if (kind != answer)
                continue;
            if (status == StatusAccessDenied)
                GENICAM_THROW(AccessException, "GigE Vision device %s: access denied",
                              FormatAddress(m_device.address).c_str());
            if (status != 0)
                GENICAM_THROW(RuntimeException, "GigE Vision device %s: command 0x%04x failed: %s",
                              FormatAddress(m_device.address).c_str(), command, statusText(status).c_str());
            return std::vector<uint8_t>(datagram.begin() + 8, datagram.begin() + 8 + std::ptrdiff_t(length));
        }
        vtlog::LogTrace(logCategory(), 64, "GigE Vision device %s: no answer to command 0x%04x (id %u, try %d)",
                        FormatAddress(m_device.address).c_str(), command, id, attempt + 1);
    }
    GENICAM_THROW(TimeoutException, "GigE Vision device %s does not answer", FormatAddress(m_device.address).c_str());
}

uint32_t GvcpClient::readRegister(uint32_t address) {
    std::vector<uint8_t> payload;
    put32(payload, address);
    const std::vector<uint8_t> answer = transact(ReadRegCommand, payload, ReadRegAck);
    if (answer.size() < 4)
        GENICAM_THROW(RuntimeException, "GigE Vision device %s: short register answer",
                      FormatAddress(m_device.address).c_str());
    return get32(answer.data());
}

void GvcpClient::writeRegister(uint32_t address, uint32_t value) {
    std::vector<uint8_t> payload;
    put32(payload, address);
    put32(payload, value);
    transact(WriteRegCommand, payload, WriteRegAck);
}

void GvcpClient::requestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) {
    std::vector<uint8_t> payload;
    put16(payload, 0);  // stream channel 0
    put16(payload, blockId);
    put32(payload, firstPacket & 0xFFFFFF);
    put32(payload, lastPacket & 0xFFFFFF);
    std::vector<uint8_t> request = commandHeader(0, PacketResendCommand, payload.size(), nextId());
    request.insert(request.end(), payload.begin(), payload.end());
    m_resendSocket.sendTo(request, m_device.address, m_device.port);
}

uint32_t GvcpClient::localAddress() const {
    // Connecting a datagram socket sends nothing; it only picks the route and so the interface.
    UdpSocket probe;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_device.address);
    to.sin_port = htons(m_device.port);
    sockaddr_in local{};
    int size = sizeof local;
    if (connect(probe.handle(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        getsockname(probe.handle(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        GENICAM_THROW(RuntimeException, "No route to the GigE Vision device %s",
                      FormatAddress(m_device.address).c_str());
    return ntohl(local.sin_addr.s_addr);
}

// READMEM and WRITEMEM move whole 32-bit words: an unaligned range goes through the words that
// cover it, read first where a write leaves bytes of them unchanged.
void GvcpClient::readMemory(uint32_t address, void* buffer, size_t length) {
    const uint32_t first = address & ~3u;
    const size_t covered = (size_t(address - first) + length + 3) & ~size_t(3);
    std::vector<uint8_t> words(covered);
    for (size_t done = 0; done < covered;) {
        const uint16_t count = uint16_t(std::min(covered - done, gvcp::MaxMemoryBlock));
        std::vector<uint8_t> payload;
        put32(payload, first + uint32_t(done));
        put16(payload, 0);
        put16(payload, count);
        const std::vector<uint8_t> answer = transact(ReadMemCommand, payload, ReadMemAck);
        if (answer.size() < 4 + size_t(count))
            GENICAM_THROW(RuntimeException, "GigE Vision device %s: short memory answer",
                          FormatAddress(m_device.address).c_str());
        std::memcpy(words.data() + done, answer.data() + 4, count);
        done += count;
    }
    std::memcpy(buffer, words.data() + (address - first), length);
}

void GvcpClient::writeMemory(uint32_t address, const void* data, size_t length) {
    const uint32_t first = address & ~3u;
    const size_t covered = (size_t(address - first) + length + 3) & ~size_t(3);
    std::vector<uint8_t> words(covered);
    if (first != address || covered != length)
        readMemory(first, words.data(), covered);
    std::memcpy(words.data() + (address - first), data, length);
    for (size_t done = 0; done < covered;) {
        const size_t count = std::min(covered - done, gvcp::MaxMemoryBlock);
        std::vector<uint8_t> payload;
        put32(payload, first + uint32_t(done));
        payload.insert(payload.end(), words.begin() + std::ptrdiff_t(done),
                       words.begin() + std::ptrdiff_t(done + count));
        transact(WriteMemCommand, payload, WriteMemAck);
        done += count;
    }
}

}  // namespace velto
