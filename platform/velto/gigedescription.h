// The GenICam description a GigE Vision device carries: found through its first URL register,
// read from its memory, and unpacked when it is a zip archive.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

class GvcpClient;

// The description's text. RuntimeException when the URL is not a "Local:" one this SDK can read,
// the location or length is implausible, or the archive is damaged.
std::string ReadDeviceDescription(GvcpClient& client);

// The first file of a zip archive (stored or deflated); RuntimeException when it is damaged.
std::string UnzipFirstFile(const std::string& archive);

}  // namespace velto
