/*
 * Carries GVCP commands to a device over UDP and matches the answers to them. Register and memory
 * calls build a payload and pass it to Transact, which sends it, waits, repeats it when nothing
 * comes and turns a device's error status into an exception. Transact holds the client's mutex for
 * the whole exchange, while resend requests bypass it on a second socket and share only the id
 * counter. Discovery needs no client: it asks the configured targets from a short-lived socket and
 * gathers answers until its time is up.
 */
#include "platform/velto/gvcp.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/genicam/gcbase.h"
#include "platform/velto/gvcpwire.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

using namespace gvcp;

namespace {

vtlog::CatID LogCategory() {
    return vtlog::LogGetCatID("velto.GigE");
}

}  // namespace

// ---- Sockets ------------------------------------------------------------------------------------

WinsockSession::WinsockSession() {
    WSADATA data;
    // Each successful start must be paired with one WSACleanup. When this throws, the destructor
    // does not run, so a failed start is not paired with a cleanup.
    if (const int error = WSAStartup(MAKEWORD(2, 2), &data))
        GENICAM_THROW(RuntimeException, "Winsock cannot start (error %d)", error);
}

WinsockSession::~WinsockSession() {
    WSACleanup();
}

// The session member is declared before the socket handle, so Winsock is started before socket()
// is called and is cleaned up only after the destructor has closed the handle.
UdpSocket::UdpSocket() {
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_socket == INVALID_SOCKET)
        GENICAM_THROW(RuntimeException, "No UDP socket (error %d)", WSAGetLastError());
    // The port stays 0 from the initialisation, which lets bind choose a free one; LocalPort reads
    // it back.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The error is read before closesocket can replace it. The socket must be closed here
        // because a constructor that throws gets no destructor call.
        const int error = WSAGetLastError();
        closesocket(m_socket);
        GENICAM_THROW(RuntimeException, "The UDP socket cannot be bound (error %d)", error);
    }
}

UdpSocket::~UdpSocket() {
    closesocket(m_socket);
}

uint16_t UdpSocket::LocalPort() const {
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

void UdpSocket::SendTo(const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    // A send that fails counts as a lost datagram: the retries and time-outs handle it.
    sendto(m_socket, reinterpret_cast<const char*>(datagram.data()), int(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
}

size_t UdpSocket::Receive(std::vector<uint8_t>& buffer, uint32_t& fromAddress, int timeoutMs,
                          uint16_t* fromPort) const {
    // A blocking receive with the socket's own time-out costs one call a datagram where select and
    // receive would cost two; the buffer keeps its size, so nothing is cleared for each datagram.
    const DWORD timeout = DWORD(std::max(timeoutMs, 1));
    // SO_RCVTIMEO takes 0 as no time-out at all, hence the minimum of 1 ms. The last value is
    // remembered without a lock, so one socket is for one receiving thread at a time.
    if (timeout != m_receiveTimeout) {
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        m_receiveTimeout = timeout;
    }
    // 64 KiB exceeds the largest UDP payload over IPv4, so no datagram is cut short. The vector's
    // size says nothing about the datagram; only the returned length does.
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
        // A time-out, another error and an empty datagram all end the wait with 0, so callers
        // cannot tell them apart.
        if (received == 0 || WSAGetLastError() != WSAECONNRESET)
            return 0;
    }
    return 0;
}

void UdpSocket::SetReceiveBuffer(int bytes) const {
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

// Winsock refuses a send to the broadcast address until this option is set, so it must come before
// the first such send.
void UdpSocket::AllowBroadcast() const {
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
    // With one kind of separator left, the search below skips runs of them, so "a, b" gives two
    // words and no empty one.
    std::replace(words.begin(), words.end(), ',', ' ');
    size_t start = 0;
    while ((start = words.find_first_not_of(' ', start)) != std::string::npos) {
        // The last word has no space after it: find returns npos, which the minimum turns into the
        // end of the string.
        const size_t end = std::min(words.find(' ', start), words.size());
        const std::string word = words.substr(start, end - start);
        start = end;
        const size_t colon = word.find(':');
        const std::string host = word.substr(0, colon);
        const int port = colon == std::string::npos ? gvcp::kPort : std::atoi(word.c_str() + colon + 1);
        in_addr parsed{};
        // "broadcast" takes no port; with one it goes on to the address parser, fails there and is
        // logged.
        if (host == "broadcast" && colon == std::string::npos)
            targets.push_back({INADDR_BROADCAST, gvcp::kPort});
        else if (inet_pton(AF_INET, host.c_str(), &parsed) == 1 && port > 0 && port < 65536)
            targets.push_back({ntohl(parsed.s_addr), uint16_t(port)});
        else
            vtlog::LogTrace(LogCategory(), 256, "VELTO_GIGE: '%s' is neither an IPv4 address nor broadcast",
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
        socket.AllowBroadcast();
    // One id serves all targets, because answers are told apart by the MAC and the endpoint they
    // come from.
    const uint16_t id = 1;
    for (const GvcpEndpoint& target : targets)
        socket.SendTo(
            CommandHeader(kAcknowledgeRequired | (target.address == INADDR_BROADCAST ? kDiscoveryBroadcastAck : 0),
                          kDiscoveryCommand, 0, id),
            target.address, target.port);

    std::set<std::pair<uint64_t, uint64_t>> seen;  // MAC and endpoint: devices without a MAC exist
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> datagram;
    // The bound counts each datagram, also those that are no valid acknowledgement, so a flood of
    // them cannot prolong discovery.
    for (int answers = 0; answers < 256; ++answers) {
        // The time left is cut to whole milliseconds; below one it becomes 0, and the loop ends
        // without another receive.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const size_t size = left.count() > 0 ? socket.Receive(datagram, from, int(left.count()), &fromPort) : 0;
        if (size == 0)
            break;
        std::optional<DeviceIdentity> identity = ReadDiscoveryAck(datagram.data(), size, id);
        if (!identity)
            continue;
        // The device is reached where it answered from; the address it states is its own view.
        DiscoveredDevice device{std::move(*identity), {from, fromPort}};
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

// Commands and resend requests draw ids from different threads without a common lock. A failed
// exchange reloads id, so next is worked out again from the newer value. The first id is 1, and
// 0xFFFF is followed by 1.
uint16_t GvcpClient::NextId() {
    uint16_t id = m_lastId.load();
    uint16_t next;
    do
        next = id == 0xFFFF ? 1 : uint16_t(id + 1);
    while (!m_lastId.compare_exchange_weak(id, next));
    return next;
}

// Sends the same request up to retries + 1 times and returns the payload of the matching answer.
// With the default timing a silent device costs four waits of 200 ms, about 800 ms, before the
// exception. An error status is an answer too: it throws at once and is not retried.
std::vector<uint8_t> GvcpClient::Transact(uint16_t command, const std::vector<uint8_t>& payload, uint16_t answer,
                                          const GvcpDeadline* deadline) {
    using Clock = std::chrono::steady_clock;
    // Held through all retries, so other callers wait for the whole exchange. A deadline can pass
    // during that wait; it is checked before the first send.
    std::lock_guard lock(m_mutex);
    const uint16_t id = NextId();
    std::vector<uint8_t> request = CommandHeader(kAcknowledgeRequired, command, payload.size(), id);
    request.insert(request.end(), payload.begin(), payload.end());
    // Reads the deadline without a check, so it may be called only where one was given.
    const auto outOfTime = [&] {
        GENICAM_THROW(TimeoutException, "GigE Vision device %s: %s took longer than %lld s",
                      FormatAddress(m_device.address).c_str(), deadline->what,
                      static_cast<long long>(deadline->seconds));
    };

    std::vector<uint8_t> datagram;
    // Set when a wait ended at the deadline: a receive may return a moment before it.
    bool cut = false;
    for (int attempt = 0; attempt <= m_timing.retries; ++attempt) {
        if (deadline && (cut || Clock::now() >= deadline->at))
            outOfTime();
        // A retry keeps the request id, so that the device can tell it from a new command.
        m_socket.SendTo(request, m_device.address, m_device.port);
        auto tryEnd = Clock::now() + std::chrono::milliseconds(m_timing.timeoutMs);
        int extensions = 0;
        // Bounded: late answers to earlier requests and pending notices cannot keep it here.
        for (int received = 0; received < 64; ++received) {
            // The wait ends at the try's end or the deadline, whichever is earlier. With 120 ms to
            // the deadline and a 200 ms try, it lasts 120 ms and cut becomes true, so the next
            // check throws instead of sending again. Rounding up keeps a rest of 0.4 ms as a 1 ms
            // wait; cut down to 0 it would end the try early.
            const bool clamped = deadline && deadline->at <= tryEnd;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>((clamped ? deadline->at : tryEnd) - Clock::now());
            uint32_t from = 0;
            uint16_t fromPort = 0;
            const size_t size = left.count() > 0 ? m_socket.Receive(datagram, from, int(left.count()), &fromPort) : 0;
            if (size == 0) {
                cut = clamped;
                break;
            }
            // The socket is bound to all interfaces and not connected, so datagrams from elsewhere
            // can arrive; they use up one of the 64 rounds but do not end the try.
            if (from != m_device.address || fromPort != m_device.port)
                continue;
            const Answer read = ReadAnswer(datagram.data(), size, id, answer);
            // With the default timing, an announced 5000 ms counts as 2000 ms from now. The fourth
            // notice within a try changes nothing, and the wait runs to the end already set. The
            // deadline still applies, since the next round compares it with the new end.
            if (read.kind == Answer::Pending) {
                // The device's word stretches the try, but only so far and so often.
                if (extensions++ < m_timing.pendingExtensions)
                    tryEnd =
                        Clock::now() + std::chrono::milliseconds(std::min<int>(read.pendingMs, m_timing.pendingMs));
                continue;
            }
            if (read.kind != Answer::Final)
                continue;
            if (read.status == kStatusAccessDenied)
                GENICAM_THROW(AccessException, "GigE Vision device %s: access denied",
                              FormatAddress(m_device.address).c_str());
            if (read.status != 0)
                GENICAM_THROW(RuntimeException, "GigE Vision device %s: command 0x%04x failed: %s",
                              FormatAddress(m_device.address).c_str(), command, StatusText(read.status).c_str());
            return std::vector<uint8_t>(read.payload, read.payload + read.length);
        }
        vtlog::LogTrace(LogCategory(), 64, "GigE Vision device %s: no answer to command 0x%04x (id %u, try %d)",
                        FormatAddress(m_device.address).c_str(), command, id, attempt + 1);
    }
    // The loop checks the deadline only before a send, so a last try cut short is caught here.
    // Otherwise the caller would be told that the device is silent when only the time had run out.
    if (deadline && (cut || Clock::now() >= deadline->at))
        outOfTime();
    GENICAM_THROW(TimeoutException, "GigE Vision device %s does not answer", FormatAddress(m_device.address).c_str());
}

uint32_t GvcpClient::ReadRegister(uint32_t address, const GvcpDeadline* deadline) {
    std::vector<uint8_t> payload;
    Put32(payload, address);
    const std::vector<uint8_t> answer = Transact(kReadRegCommand, payload, kReadRegAck, deadline);
    // A shorter payload would make Get32 read past its end; bytes beyond the fourth are ignored.
    if (answer.size() < 4)
        GENICAM_THROW(RuntimeException, "GigE Vision device %s: short register answer",
                      FormatAddress(m_device.address).c_str());
    return Get32(answer.data());
}

// Returns only once the device has acknowledged the write. If just the acknowledgement is lost,
// the same write is sent again under the same id.
void GvcpClient::WriteRegister(uint32_t address, uint32_t value, const GvcpDeadline* deadline) {
    std::vector<uint8_t> payload;
    Put32(payload, address);
    Put32(payload, value);
    Transact(kWriteRegCommand, payload, kWriteRegAck, deadline);
}

void GvcpClient::RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) {
    std::vector<uint8_t> payload;
    Put16(payload, 0);  // stream channel 0
    Put16(payload, blockId);
    // Packet numbers are kept to their low 24 bits, so 0x01000002 is sent as 2.
    Put32(payload, firstPacket & 0xFFFFFF);
    Put32(payload, lastPacket & 0xFFFFFF);
    // Flags of 0 ask for no acknowledgement. A lost request goes unnoticed here, and the call
    // returns without waiting for the device.
    std::vector<uint8_t> request = CommandHeader(0, kPacketResendCommand, payload.size(), NextId());
    request.insert(request.end(), payload.begin(), payload.end());
    m_resendSocket.SendTo(request, m_device.address, m_device.port);
}

uint32_t GvcpClient::LocalAddress() const {
    // Connecting a datagram socket sends nothing; it only picks the route and so the interface.
    UdpSocket probe;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_device.address);
    to.sin_port = htons(m_device.port);
    sockaddr_in local{};
    int size = sizeof local;
    if (connect(probe.Handle(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        getsockname(probe.Handle(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        GENICAM_THROW(RuntimeException, "No route to the GigE Vision device %s",
                      FormatAddress(m_device.address).c_str());
    return ntohl(local.sin_addr.s_addr);
}

// READMEM and WRITEMEM move whole 32-bit words: an unaligned range goes through the words that
// cover it, read first where a write leaves bytes of them unchanged.
void GvcpClient::ReadMemory(uint32_t address, void* buffer, size_t length, const GvcpDeadline* deadline) {
    // Five bytes at 0x1002 start at word 0x1000 and cover (2 + 5 + 3) rounded down to 8 bytes, up
    // to 0x1007. A length of 0 at an aligned address covers nothing and sends no command.
    const uint32_t first = address & ~3u;
    const size_t covered = (size_t(address - first) + length + 3) & ~size_t(3);
    std::vector<uint8_t> words(covered);
    for (size_t done = 0; done < covered;) {
        // The block limit of 536 is a multiple of four, as is the covered length, so each block
        // starts and ends on a word: 1000 bytes go as 536 and 464. The same deadline is passed for
        // each block and so limits the whole read.
        const uint16_t count = uint16_t(std::min(covered - done, gvcp::kMaxMemoryBlockBytes));
        std::vector<uint8_t> payload;
        Put32(payload, first + uint32_t(done));
        Put16(payload, 0);
        Put16(payload, count);
        const std::vector<uint8_t> answer = Transact(kReadMemCommand, payload, kReadMemAck, deadline);
        // The data follows four leading bytes of the answer, which the copy below skips.
        if (answer.size() < 4 + size_t(count))
            GENICAM_THROW(RuntimeException, "GigE Vision device %s: short memory answer",
                          FormatAddress(m_device.address).c_str());
        std::memcpy(words.data() + done, answer.data() + 4, count);
        done += count;
    }
    // The caller's buffer is filled only after the last block has arrived, so a read that throws
    // leaves it untouched.
    std::memcpy(buffer, words.data() + (address - first), length);
}

void GvcpClient::WriteMemory(uint32_t address, const void* data, size_t length) {
    const uint32_t first = address & ~3u;
    const size_t covered = (size_t(address - first) + length + 3) & ~size_t(3);
    std::vector<uint8_t> words(covered);
    // Two bytes at 0x1001 cover one word, whose first and last byte must keep the device's values,
    // so they are fetched first. An aligned range of whole words skips this read. The read and the
    // writes are separate commands, and the mutex is free between them.
    if (first != address || covered != length)
        ReadMemory(first, words.data(), covered);
    std::memcpy(words.data() + (address - first), data, length);
    for (size_t done = 0; done < covered;) {
        const size_t count = std::min(covered - done, gvcp::kMaxMemoryBlockBytes);
        std::vector<uint8_t> payload;
        Put32(payload, first + uint32_t(done));
        payload.insert(payload.end(), words.begin() + std::ptrdiff_t(done),
                       words.begin() + std::ptrdiff_t(done + count));
        // Each block is acknowledged before the next is sent. If one throws, the blocks before it
        // are already written and stay so.
        Transact(kWriteMemCommand, payload, kWriteMemAck);
        done += count;
    }
}

}  // namespace veltoimpl
