// Where a device's description is read from: only its own memory ("Local:" URLs), from the first
// URL register or else the second, never the host's files or the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/genicam/gcbase.h"
#include "platform/velto/gigedescription.h"
#include "platform/velto/gvcp.h"

namespace {

// Device description URLs are parsed into a file name, an address and a length, and a whole
// description is read through a fake device memory. The first tests feed ParseDescriptionUrl
// tables of good and bad URLs and compare the parts or the reason for refusal. The later ones put
// URLs and a block into DeviceMemory and let ReadDeviceDescription fetch them through its reader,
// which shows the fallback from the first URL register to the second.
TEST(DescriptionUrl, LocalUrlsGiveTheBlockInTheDevicesMemory) {
    // Both numbers are hexadecimal without a prefix: 10000 means 65536 and 3e67 means 15975. The
    // second case shows that the scheme and the digits ignore case, that slashes stay in the file
    // name, and that a trailing ?SchemaVersion is not taken into the length.
    const struct {
        const char* url;
        const char* fileName;
        uint64_t address, length;
    } cases[] = {
        {"Local:arv-fake-camera.xml;10000;3e67", "arv-fake-camera.xml", 0x10000, 0x3e67},
        {"local:///Camera.zip;8000000;1A2B?SchemaVersion=1.1.0", "///Camera.zip", 0x8000000, 0x1a2b},
    };
    for (const auto& c : cases) {
        const veltoimpl::DescriptionLocation location = veltoimpl::ParseDescriptionUrl(c.url);
        EXPECT_EQ(location.fileName, c.fileName) << c.url;
        EXPECT_EQ(location.address, c.address) << c.url;
        EXPECT_EQ(location.length, c.length) << c.url;
    }
}

// The reasons separate text that does not parse from numbers that parse but cannot be right.
// FFFFFFF0 plus 100 ends at 1000000F0, past 32 bits; FFFFFFFFFFFFFF00 plus 200 would wrap to 100
// in 64 bits, so a check of the sum alone would let it pass.
TEST(DescriptionUrl, OtherUrlsAreRefusedSayingWhy) {
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {
        {"", "The URL is empty"},
        {"File:///C:/Cameras/camera.xml", "a file on the host"},
        {"http://camera.example/description.xml", "on the network"},
        {"HTTPS://camera.example/description.zip", "on the network"},
        {"ftp://camera.example/description.xml", "no URL the SDK knows"},
        {"Local:camera.xml;10000", "malformed"},
        {"Local:camera.xml;zz;100", "malformed"},
        {"Local:camera.xml;10000;100 junk", "malformed"},
        // Addresses and lengths are unsigned hex digits, nothing else.
        {"Local:file.xml;-100;200", "malformed"},
        {"Local:file.xml;+100;200", "malformed"},
        {"Local:file.xml; 100;200", "malformed"},
        {"Local:file.xml;0x100;200", "malformed"},
        {"Local:file.xml;100;-200", "malformed"},
        {"Local:file.xml;10000000000000100;200", "malformed"},   // 17 digits: past 64 bits
        {"Local:file.xml;FFFFFFFFFFFFFF00;200", "implausible"},  // wraps to a small end
        {"Local:camera.xml;10000;0", "implausible"},
        {"Local:camera.xml;FFFFFFF0;100", "implausible"},  // beyond the 32-bit address space
        {"Local:camera.xml;0;8000000", "implausible"},     // 128 MiB: no camera carries that
    };
    for (const auto& c : cases) {
        // ADD_FAILURE does not return, so one accepted URL does not hide the results of the rest.
        // An exception of another type is not caught here and fails the test.
        try {
            veltoimpl::ParseDescriptionUrl(c.url);
            ADD_FAILURE() << "'" << c.url << "' was accepted";
        } catch (const GenICam::RuntimeException& e) {
            EXPECT_NE(std::string(e.GetDescription()).find(c.reason), std::string::npos)
                << c.url << ": " << e.GetDescription();
        }
    }
}

// A device memory of the two URL registers and a description block.
class DeviceMemory {
public:
    void Put(uint32_t address, const std::string& bytes) { m_blocks[address] = bytes; }
    // The returned reader captures this, so the DeviceMemory must outlive it. The buffer is zeroed
    // first: an address nobody filled reads as zeros, a short block is padded and a long one cut
    // to the requested length. A block is found only by its exact start address, so a read
    // beginning inside one gives zeros.
    veltoimpl::DeviceMemoryReader Reader() {
        return [this](uint32_t address, void* buffer, size_t length) {
            std::memset(buffer, 0, length);
            if (const auto block = m_blocks.find(address); block != m_blocks.end())
                std::memcpy(buffer, block->second.data(), std::min(length, block->second.size()));
        };
    }

private:
    std::map<uint32_t, std::string> m_blocks;
};

// The http URL is refused, which must not end the search. The second names address 0x20000 and
// length 5, exactly the five bytes of "<xml>".
TEST(DescriptionUrl, TheSecondUrlIsReadWhereTheFirstIsNotReadable) {
    DeviceMemory memory;
    memory.Put(veltoimpl::gvcp::kFirstUrl, "http://camera.example/description.xml");
    memory.Put(veltoimpl::gvcp::kSecondUrl, "Local:camera.xml;20000;5");
    memory.Put(0x20000, "<xml>");
    EXPECT_EQ(veltoimpl::ReadDeviceDescription(memory.Reader()), "<xml>");
}

// The second register is never filled, so it reads as zeros and counts as an empty URL. The
// message has to give the reason for both registers, not just the last one tried.
TEST(DescriptionUrl, ADeviceWithoutALocalUrlHasItsDescriptionNotReadable) {
    DeviceMemory memory;
    memory.Put(veltoimpl::gvcp::kFirstUrl, "File:///C:/Cameras/camera.xml");
    try {
        veltoimpl::ReadDeviceDescription(memory.Reader());
        ADD_FAILURE() << "a description was read";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(),
                     "The device's description is not readable: the first URL 'File:///C:/Cameras/camera.xml' is a "
                     "file on the host, which the SDK does not read for a device; the second URL is empty");
    }
}

}  // namespace
