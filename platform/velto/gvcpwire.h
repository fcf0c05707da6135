// The GigE Vision control protocol's datagrams (big-endian), without sockets: what the host sends
// and how it reads what a device answers. Everything read here comes from the network, so every
// field is checked against the datagram's length before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltoimpl::gvcp {

inline constexpr uint16_t kDiscoveryCommand = 0x0002, kDiscoveryAck = 0x0003;
inline constexpr uint16_t kReadRegCommand = 0x0080, kReadRegAck = 0x0081;
inline constexpr uint16_t kWriteRegCommand = 0x0082, kWriteRegAck = 0x0083;
inline constexpr uint16_t kReadMemCommand = 0x0084, kReadMemAck = 0x0085;
inline constexpr uint16_t kWriteMemCommand = 0x0086, kWriteMemAck = 0x0087;
inline constexpr uint16_t kPendingAck = 0x0089;
inline constexpr uint16_t kPacketResendCommand = 0x0040;
inline constexpr uint16_t kStatusAccessDenied = 0x8006;

inline constexpr uint8_t kAcknowledgeRequired = 0x01;
inline constexpr uint8_t kDiscoveryBroadcastAck = 0x10;

inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) << 16 | Get16(p + 2);
}
void Put16(std::vector<uint8_t>& out, uint16_t value);
void Put32(std::vector<uint8_t>& out, uint32_t value);

// The header of a command; its payload follows.
std::vector<uint8_t> CommandHeader(uint8_t flags, uint16_t command, size_t payloadLength, uint16_t id);

// What one datagram from the device means to a command waiting for the answer `expected` to `id`.
struct Answer {
    enum Kind { Other, Pending, Final };
    Kind kind = Other;       // Other: not for this command (late, foreign or malformed)
    uint16_t status = 0;     // of a Final answer
    uint16_t pendingMs = 0;  // of a Pending one: the time the device says it needs
    const uint8_t* payload = nullptr;
    size_t length = 0;  // of the payload, within the datagram
};
Answer ReadAnswer(const uint8_t* datagram, size_t size, uint16_t id, uint16_t expected);

// What a device says of itself in its discovery acknowledgement, as it says it (text fields up to
// their first zero, unchecked).
struct DeviceIdentity {
    uint64_t mac = 0;
    std::string manufacturer;
    std::string model;
    std::string version;
    std::string serial;
    std::string userName;
};
std::optional<DeviceIdentity> ReadDiscoveryAck(const uint8_t* datagram, size_t size, uint16_t id);

// A device's text made fit for a device name: bytes outside printable ASCII, '%' and the name's
// separator '#' are written %XX, so that names built from such parts stay distinct and readable.
std::string EscapeNamePart(const std::string& text);

std::string StatusText(uint16_t status);

}  // namespace veltoimpl::gvcp
