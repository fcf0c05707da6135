// The pixel formats the emulated cameras know: their PixelFormat entry names and pixel types.
#pragma once

#include <optional>
#include <string_view>

#include "platform/velto/velto.h"

namespace veltoimpl {

// The pixel type of a PixelFormat entry name, or nullopt for a format the emulation does not know.
std::optional<Velto::EPixelType> PixelTypeFromName(std::string_view name);

// Bytes of one line of `pixels` pixels. A line ends on a whole byte: the bits after the last
// pixel of a packed line are 0, and a 4:1:1 line is cut mid-group.
inline size_t LineBytes(Velto::EPixelType type, uint64_t pixels) {
    return size_t((pixels * Velto::BitPerPixel(type) + 7) / 8);
}

}  // namespace veltoimpl
