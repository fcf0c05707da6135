#include "platform/velto/gigedescription.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/genicam/gcbase.h"
#include "platform/velto/gvcp.h"

namespace veltoimpl {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size())
        return false;
    return std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

}  // namespace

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
    if (location.length == 0 || location.length > kMaxDescriptionBytes ||
        location.address > 0x100000000ull - location.length)
        GENICAM_THROW(RuntimeException, "'%s' names an implausible block", url.c_str());
    return location;
}

std::string ReadDeviceDescription(const DeviceMemoryReader& readMemory) {
    const std::pair<uint32_t, const char*> urls[] = {{gvcp::kFirstUrl, "the first URL"},
                                                     {gvcp::kSecondUrl, "the second URL"}};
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
        if (EndsWithNoCase(location.fileName, ".zip"))
            return UnzipFirstFile(description);
        return description;
    }
    GENICAM_THROW(RuntimeException, "The device's description is not readable: %s", faults.c_str());
}

}  // namespace veltoimpl
