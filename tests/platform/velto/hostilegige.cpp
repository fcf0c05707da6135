#include "tests/platform/velto/hostilegige.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace veltotests {

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kUrlRegister = 0x0200;
constexpr uint32_t kHeartbeatTimeout = 0x0938;
// Width before the description, which may then be of any length.
constexpr uint32_t kWidthAddress = 0xF000;
constexpr uint32_t kDescriptionAddress = 0x10000;

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) << 16 | Get16(p + 2);
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, uint16_t(value >> 16));
    Put16(out, uint16_t(value));
}
std::string Word(uint32_t value) {
    std::vector<uint8_t> bytes;
    Put32(bytes, value);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string HostileGige::Description(const std::string& nodes) {
    return R"(<?xml version="1.0"?>
<RegisterDescription ModelName="Hostile" VendorName="Quorin" xmlns="http://www.genicam.org/GenApi/Version_1_0">
  <Category Name="Root"><pFeature>Width</pFeature></Category>
  <IntReg Name="Width"><Address>0xF000</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
  <Port Name="Device"/>)" +
           nodes + "</RegisterDescription>";
}

HostileGige::HostileGige(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const std::string description = m_behaviour.description.empty() ? Description() : m_behaviour.description;
    char url[64];
    std::snprintf(url, sizeof url, "Local:hostile.xml;%x;%zx", kDescriptionAddress, description.size());
    std::string urlText = m_behaviour.url.empty() ? url : m_behaviour.url;
    urlText.resize(512, '\0');
    m_memory[kUrlRegister] = urlText;
    m_memory[kDescriptionAddress] = description;
    m_memory[kHeartbeatTimeout] = Word(3000);
    m_memory[kWidthAddress] = Word(640);

    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopback);
    if (m_socket == INVALID_SOCKET || bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw std::runtime_error("the hostile device cannot bind a socket on 127.0.0.1");
    int size = sizeof local;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &size);
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] { Loop(); });
}

HostileGige::~HostileGige() {
    m_stop = true;
    m_thread.join();
    closesocket(m_socket);
    WSACleanup();
}

std::string HostileGige::ReadMemory(uint32_t address, size_t length) const {
    std::string bytes(length, '\0');
    for (const auto& [start, block] : m_memory) {
        const uint64_t from = std::max<uint64_t>(start, address);
        const uint64_t to = std::min<uint64_t>(uint64_t(start) + block.size(), uint64_t(address) + length);
        if (from < to)
            std::memcpy(&bytes[from - address], &block[from - start], size_t(to - from));
    }
    return bytes;
}

// Bounded by the stop flag, which the destructor sets; each wait is short.
void HostileGige::Loop() {
    std::vector<uint8_t> datagram(65536);
    while (!m_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval wait{0, 10000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        sockaddr_in from{};
        int fromSize = sizeof from;
        const int size = recvfrom(m_socket, reinterpret_cast<char*>(datagram.data()), int(datagram.size()), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size >= 8 && datagram[0] == 0x42)
            Answer(datagram.data(), size_t(size), from);
    }
}

void HostileGige::Answer(const uint8_t* command, size_t size, const sockaddr_in& from) {
    const uint16_t kind = Get16(command + 2);
    const uint16_t id = Get16(command + 6);
    const uint8_t* payload = command + 8;
    const size_t length = size - 8;
    std::vector<uint8_t> reply;
    const auto header = [&](uint16_t answerKind, size_t answerLength) {
        Put16(reply, 0);
        Put16(reply, answerKind);
        Put16(reply, uint16_t(answerLength));
        Put16(reply, id);
    };
    if (kind == 0x0002) {  // discovery: answered whatever the behaviour
        header(0x0003, 248);
        reply.resize(8 + 248, 0);
        const auto text = [&](size_t offset, size_t fieldSize, const std::string& value) {
            std::memcpy(&reply[8 + offset], value.data(), std::min(value.size(), fieldSize));
        };
        text(0x48, 32, m_behaviour.manufacturer);
        text(0x68, 32, m_behaviour.model);
        text(0xD8, 16, m_behaviour.serial);
    } else {
        if (m_behaviour.answers == Answers::PendingForever) {
            header(0x0089, 4);
            Put16(reply, 0);
            Put16(reply, 0xFFFF);
        } else if (m_behaviour.answers == Answers::OnTheFourthTry && ++m_tries[id] < 4) {
            return;
        } else if (kind == 0x0080 && length >= 4) {  // READREG
            header(0x0081, 4);
            const std::string value = ReadMemory(Get32(payload), 4);
            reply.insert(reply.end(), value.begin(), value.end());
        } else if (kind == 0x0082 && length >= 8) {  // WRITEREG
            m_memory[Get32(payload)] = std::string(reinterpret_cast<const char*>(payload + 4), 4);
            header(0x0083, 4);
            Put32(reply, 1);
        } else if (kind == 0x0084 && length >= 8) {  // READMEM
            const uint32_t address = Get32(payload);
            const uint16_t count = std::min<uint16_t>(Get16(payload + 6), 536);
            header(0x0085, 4 + count);
            Put32(reply, address);
            const std::string bytes = ReadMemory(address, count);
            reply.insert(reply.end(), bytes.begin(), bytes.end());
        } else {
            return;
        }
    }
    sendto(m_socket, reinterpret_cast<const char*>(reply.data()), int(reply.size()), 0,
           reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

}  // namespace veltotests
