// The pixel formats the emulated cameras know: their PixelFormat entry names and pixel types.
#pragma once

#include <optional>
#include <string_view>

#include "platform/velto/velto.h"

namespace velto {

// The pixel type of a PixelFormat entry name, or nullopt for a format the emulation does not know.
std::optional<Velto::EPixelType> pixelTypeFromName(std::string_view name);

// Bytes of one line of `pixels` pixels (4:1:1 lines are cut after pixels * 12 / 8 bytes).
inline size_t lineBytes(Velto::EPixelType type, uint64_t pixels)
{
    return size_t(pixels * Velto::BitPerPixel(type) / 8);
}

}  // namespace velto
