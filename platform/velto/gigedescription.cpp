#include "platform/velto/gigedescription.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/genicam/gcbase.h"
#include "platform/velto/gvcp.h"

namespace velto {

namespace {

// A description larger than this is not one a camera carries; reading it would only hang.
constexpr uint64_t MaxDescriptionSize = 64 * 1024 * 1024;

uint32_t little16(const std::string& data, size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8;
}

uint32_t little32(const std::string& data, size_t at) {
    return little16(data, at) | little16(data, at + 2) << 16;
}

[[noreturn]] void damaged(const char* what) {
    GENICAM_THROW(RuntimeException, "The device's zipped description is damaged: %s", what);
}

bool endsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size())
        return false;
    return std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

}  // namespace

std::string UnzipFirstFile(const std::string& archive) {
    // The end record lies within the last 64 KiB plus its own 22 bytes; the central directory it
    // points to has the sizes even when the local header leaves them to a trailing descriptor.
    if (archive.size() < 22)
        damaged("too short");
    size_t end = std::string::npos;
    for (size_t at = archive.size() - 22 + 1; at-- > 0 && archive.size() - at <= 65536 + 22;)
        if (little32(archive, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == std::string::npos)
        damaged("no end record");
    const size_t directory = little32(archive, end + 16);
    if (directory + 46 > archive.size() || little32(archive, directory) != 0x02014b50)
        damaged("no central directory");
    const uint32_t method = little16(archive, directory + 10);
    const uint32_t crc = little32(archive, directory + 16);
    const uint64_t packedSize = little32(archive, directory + 20);
    const uint64_t size = little32(archive, directory + 24);
    const size_t local = little32(archive, directory + 42);
    if (local + 30 > archive.size() || little32(archive, local) != 0x04034b50)
        damaged("no local header");
    const size_t data = local + 30 + little16(archive, local + 26) + little16(archive, local + 28);
    if (data + packedSize > archive.size() || size > MaxDescriptionSize)
        damaged("sizes outside the archive");

    const auto checked = [crc](std::string text) {
        if (uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))) != crc)
            damaged("the checksum does not match");
        return text;
    };
    if (method == 0)
        return checked(archive.substr(data, size_t(packedSize)));
    if (method != 8)
        damaged("unknown compression method");
    std::string text(size_t(size), '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        damaged("zlib cannot start");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + data));
    stream.avail_in = uInt(packedSize);
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool complete = status == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!complete)
        damaged("the deflated data does not inflate to its size");
    return checked(std::move(text));
}

DescriptionLocation ParseDescriptionUrl(const std::string& url) {
    const size_t colon = url.find(':');
    std::string scheme = url.substr(0, colon == std::string::npos ? 0 : colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    if (url.empty())
        GENICAM_THROW(RuntimeException, "The URL is empty");
    if (scheme == "file")
        GENICAM_THROW(RuntimeException, "'%s' is a file on the host, which the SDK does not read for a device",
                      url.c_str());
    if (scheme == "http" || scheme == "https")
        GENICAM_THROW(RuntimeException, "'%s' is on the network, which the SDK does not fetch from", url.c_str());
    if (scheme != "local")
        GENICAM_THROW(RuntimeException, "'%s' is no URL the SDK knows", url.c_str());
    const size_t first = url.find(';'), second = url.find(';', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        GENICAM_THROW(RuntimeException, "'%s' is malformed", url.c_str());
    DescriptionLocation location;
    location.fileName = url.substr(colon + 1, first - colon - 1);
    // Hex digits only, and no more than 64 bits hold: no sign, no blanks, no "0x", no wrapping.
    const auto hex = [&](size_t from, size_t to, uint64_t& value) {
        if (to <= from || to - from > 16)
            return false;
        value = 0;
        for (size_t at = from; at < to; ++at) {
            const char c = url[at];
            if (!std::isxdigit(uint8_t(c)))
                return false;
            value = value << 4 | uint64_t(std::isdigit(uint8_t(c)) ? c - '0' : std::tolower(uint8_t(c)) - 'a' + 10);
        }
        return true;
    };
    const size_t query = url.find('?', second);
    if (!hex(first + 1, second, location.address) || !hex(second + 1, std::min(query, url.size()), location.length))
        GENICAM_THROW(RuntimeException, "'%s' is malformed", url.c_str());
    if (location.length == 0 || location.length > MaxDescriptionSize ||
        location.address > 0x100000000ull - location.length)
        GENICAM_THROW(RuntimeException, "'%s' names an implausible block", url.c_str());
    return location;
}

std::string ReadDeviceDescription(const DeviceMemoryReader& readMemory) {
    const std::pair<uint32_t, const char*> urls[] = {{gvcp::FirstUrl, "the first URL"},
                                                     {gvcp::SecondUrl, "the second URL"}};
    std::string faults;
    for (const auto& [urlRegister, which] : urls) {
        char url[513] = {};
        readMemory(urlRegister, url, 512);
        DescriptionLocation location;
        try {
            location = ParseDescriptionUrl(url);
        } catch (const GenICam::GenericException& e) {
            faults += (faults.empty() ? "" : "; ") + std::string(which) +
                      (url[0] ? std::string(" ") + e.GetDescription() : " is empty");
            continue;
        }
        std::string description(size_t(location.length), '\0');
        readMemory(uint32_t(location.address), description.data(), description.size());
        if (endsWithNoCase(location.fileName, ".zip"))
            return UnzipFirstFile(description);
        return description;
    }
    GENICAM_THROW(RuntimeException, "The device's description is not readable: %s", faults.c_str());
}

}  // namespace velto
