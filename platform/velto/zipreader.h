// The zip archive a GigE Vision device may carry its description in. Portable: it builds natively
// for its fuzz target too.
#pragma once

#include <cstdint>
#include <string>

namespace veltoimpl {

// A description larger than this is not one a camera carries; reading it would only hang.
inline constexpr uint64_t kMaxDescriptionBytes = 64 * 1024 * 1024;

// The first file of a zip archive (stored or deflated); RuntimeException when it is damaged.
std::string UnzipFirstFile(const std::string& archive);

}  // namespace veltoimpl
