// The GenICam description a GigE Vision device carries: found through its URL registers, read
// from its memory, and unpacked when it is a zip archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/velto/zipreader.h"

namespace veltoimpl {

// Where a "Local:" URL says the description lies in the device's memory.
struct DescriptionLocation {
    std::string fileName;
    uint64_t address = 0;
    uint64_t length = 0;
};

// Only "Local:<file name>;<address>;<length>" (hex, optionally "?SchemaVersion=...") is read: a
// "File:" URL names the host's file system and an "http:" one the network, and a camera's word
// must send the SDK to neither. RuntimeException saying why for any other, malformed or
// implausible URL.
DescriptionLocation ParseDescriptionUrl(const std::string& url);

// Reads `length` bytes of the device's memory at `address`.
using DeviceMemoryReader = std::function<void(uint32_t address, void* buffer, size_t length)>;

// The description's text, from the first URL register or, where that one cannot be read, the
// second. RuntimeException "The device's description is not readable: ..." naming both URLs'
// faults, or when the archive is damaged.
std::string ReadDeviceDescription(const DeviceMemoryReader& readMemory);

}  // namespace veltoimpl
