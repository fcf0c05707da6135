/*
 * Writes the headers of control commands and takes apart what a device sends back, holding no
 * state between calls. CommandHeader lays down eight big-endian bytes, and the caller appends the
 * payload, for which Put16 and Put32 keep the byte order. ReadAnswer and ReadDiscoveryAck match a
 * reply to its command by the id that header carried. EscapeNamePart and StatusText turn device
 * text and status codes into printable strings.
 */
#include "platform/velto/gvcpwire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veltoimpl::gvcp {

namespace {

constexpr uint8_t kCommandKey = 0x42;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kDiscoveryAckBytes = 248;

// A text field of the device information: at most `size` bytes, up to the first zero.
std::string Field(const uint8_t* info, size_t offset, size_t size) {
    const char* text = reinterpret_cast<const char*>(info + offset);
    return std::string(text, strnlen(text, size));
}

}  // namespace

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, uint16_t(value >> 16));
    Put16(out, uint16_t(value));
}

std::vector<uint8_t> CommandHeader(uint8_t flags, uint16_t command, size_t payloadLength, uint16_t id) {
    std::vector<uint8_t> datagram{kCommandKey, flags};
    Put16(datagram, command);
    // The field has 16 bits, so payloadLength must not exceed 65535.
    Put16(datagram, uint16_t(payloadLength));
    Put16(datagram, id);
    return datagram;
}

Answer ReadAnswer(const uint8_t* datagram, size_t size, uint16_t id, uint16_t expected) {
    Answer answer;
    if (size < kHeaderBytes || Get16(datagram + 6) != id)
        return answer;
    const uint16_t kind = Get16(datagram + 2);
    // The stated length, but never past what arrived.
    const size_t length = std::min<size_t>(Get16(datagram + 4), size - kHeaderBytes);
    // A pending acknowledgement comes in place of the expected kind, so it is looked for first.
    // One with under four payload bytes has no time to read and stays Other.
    if (kind == kPendingAck) {
        if (length >= 4) {
            answer.kind = Answer::Pending;
            answer.pendingMs = Get16(datagram + kHeaderBytes + 2);
        }
        return answer;
    }
    if (kind != expected)
        return answer;
    answer.kind = Answer::Final;
    answer.status = Get16(datagram);
    // Points into the caller's datagram and is valid only as long as that buffer. A Final answer
    // may carry an error status, which is left to the caller.
    answer.payload = datagram + kHeaderBytes;
    answer.length = length;
    return answer;
}

std::optional<DeviceIdentity> ReadDiscoveryAck(const uint8_t* datagram, size_t size, uint16_t id) {
    // The last field ends at 0xE8 + 16 = 248, so this one size check covers the fixed offsets read
    // below.
    if (size < kHeaderBytes + kDiscoveryAckBytes || Get16(datagram) != 0 || Get16(datagram + 2) != kDiscoveryAck ||
        Get16(datagram + 6) != id)
        return std::nullopt;
    const uint8_t* info = datagram + kHeaderBytes;
    DeviceIdentity device;
    // The upper two bytes are widened before the shift: 00 11 and 22 33 44 55 give 0x001122334455.
    device.mac = uint64_t(Get16(info + 0x0A)) << 32 | Get32(info + 0x0C);
    device.manufacturer = Field(info, 0x48, 32);
    device.model = Field(info, 0x68, 32);
    device.version = Field(info, 0x88, 32);
    device.serial = Field(info, 0xD8, 16);
    device.userName = Field(info, 0xE8, 16);
    return device;
}

std::string EscapeNamePart(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Unsigned, because a negative char would compare wrongly and print as more than two hex
        // digits.
        const auto byte = uint8_t(c);
        if (byte > 0x20 && byte < 0x7F && c != '#' && c != '%') {
            escaped += c;
        } else if (c == ' ') {
            escaped += c;  // model names have spaces; they separate nothing
        } else {
            // Room for '%', two digits and the closing zero: "Cam#1" becomes "Cam%231".
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        }
    }
    return escaped;
}

std::string StatusText(uint16_t status) {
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

}  // namespace veltoimpl::gvcp
